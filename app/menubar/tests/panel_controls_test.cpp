// The panel's look and its small controls: glyph lines, key caps, the
// capsule button and the glass's highlight and outline.

#include <gtest/gtest.h>

#include "app/menubar/mosaq_panel_controls.h"
#include "app/menubar/mosaq_panel_look.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;

// The frame around a text: its nearest enclosing flexible frame.
Rect capFrame(NodeRef text) {
    // Starts at the text itself and climbs through its parents. With no such frame the result is
    // an empty rectangle, which fails the size checks of its callers.
    for (NodeRef n = text; n; n = n.parent())
        if (n.kind() == "flexFrame") return n.frame();
    return {};
}

KeyShortcut keys(std::uint32_t code, KeyModifiers modifiers) { return {KeyCode(code), modifiers}; }

// The modifiers are written in a fixed order, not the order given: command | shift still reads ⇧⌘.
// A key code without a known name is shown by number, as #200. No shortcut gives a single space as
// text, and words only in the spoken label.
TEST(MosaqPanelGlyphs, TextAndSpokenLabel) {
    const auto control = KeyModifiers::control, option = KeyModifiers::option;
    struct Case {
        std::optional<KeyShortcut> shortcut;
        std::string text, spoken;
    };
    for (const Case& c : std::vector<Case>{
             {keys(KeyCode::u.rawValue(), control | option), "⌃⌥U", "Control-Option U"},
             // Shift before command, whatever order they were pressed in.
             {keys(96, KeyModifiers::command | KeyModifiers::shift), "⇧⌘F5", "Shift-Command F5"},
             {keys(200, control), "⌃#200", "Control #200"},
             {keys(KeyCode::leftArrow.rawValue(), control | option), "⌃⌥←", "Control-Option ←"},
             {keys(KeyCode::u.rawValue(), {}), "U", " U"},
             {std::nullopt, " ", "No shortcut"},
         }) {
        EXPECT_EQ(MosaqPanelGlyphs::text(c.shortcut), c.text);
        EXPECT_EQ(MosaqPanelGlyphs::spokenText(c.shortcut), c.spoken);
    }
}

struct PanelControls : ::testing::Test {
    platform::VirtualMainLoop loop;
};

TEST_F(PanelControls, GlyphsWithoutAShortcutKeepTheirLine) {
    ViewHost host(MosaqPanelGlyphs{std::nullopt, 9, false});
    EXPECT_GT(host.fittingSize().height, 9);
    // The blank text is what holds the line's height, so a tile without keys lines up with its
    // neighbours that have them.
    EXPECT_EQ(host.findLabel("No shortcut").text(), " ");
}

TEST_F(PanelControls, KeyCapsAreAtLeastTwentyPointsAndGrowWithTheirText) {
    ViewHost host(MosaqPanelKeyCaps{{"⌃", "Space"}});
    // The caps are spoken as one element, their keys joined by a space.
    auto caps = host.rootRef().findLabel("⌃ Space");
    ASSERT_TRUE(caps);
    Rect small = capFrame(host.findText("⌃")), wide = capFrame(host.findText("Space"));
    EXPECT_GE(small.width(), 20);
    EXPECT_EQ(small.height(), 20);
    EXPECT_GT(wide.width(), 20);
    EXPECT_EQ(wide.height(), 20);

    // With no keys the row takes no room at all, unlike the glyph line, which keeps its height.
    ViewHost empty(MosaqPanelKeyCaps{});
    EXPECT_EQ(empty.fittingSize(), (Size{0, 0}));
}

TEST_F(PanelControls, AButtonKeepsItsLongTitleWholeAndFadesWhilePressed) {
    int clicks = 0;
    std::string title = "Open Accessibility in System Settings";
    // The 80-point frame is narrower than the title on purpose: the text must run past it, not be
    // shortened or wrapped to fit.
    ViewHost host(HStack({MosaqPanelButton{title, true, [&] { ++clicks; }}}).frame(80, 40), Size{80, 40});
    auto text = host.findText(title);
    EXPECT_EQ(text.text(), title);
    EXPECT_GT(text.frame().width(), 80);
    EXPECT_EQ(*text.foreground(), RGBA(Color::white().resolve(Appearance{})));
    text.press();
    // The fade lasts only while the button is held; the release restores it, and the whole press
    // counts as one click.
    EXPECT_DOUBLE_EQ(text.opacity(), MosaqPanelPressFade::pressedOpacity);
    text.release();
    EXPECT_DOUBLE_EQ(text.opacity(), 1);
    EXPECT_EQ(clicks, 1);
}

// The values fit a sixtieth of the argument, capped at a half: 12 / 60 = 0.2, 30 / 60 = 0.5, and
// 80 stays at 0.5.
TEST(MosaqPanelLook, HighlightFadeAndDarkAppearance) {
    EXPECT_EQ(MosaqPanelGlass::TopEdge::fadeEnd(0), 0);
    EXPECT_NEAR(MosaqPanelGlass::TopEdge::fadeEnd(12), 0.2, 1e-12);
    EXPECT_EQ(MosaqPanelGlass::TopEdge::fadeEnd(30), 0.5);
    EXPECT_EQ(MosaqPanelGlass::TopEdge::fadeEnd(80), 0.5);

    auto dark = Appearance::darkAqua(), light = Appearance::aqua();
    EXPECT_EQ(MosaqPanelPalette::glassOutline().resolve(dark), Color::black().opacity(0.5).resolve(dark));
    EXPECT_EQ(MosaqPanelPalette::shadowFar().resolve(dark), Color::black().opacity(0.45).resolve(dark));
    EXPECT_EQ(MosaqPanelPalette::shadowFar().resolve(light), Color::hex(0x1E1E46, 0.2).resolve(light));
    // These colours stand on the accent, so they must resolve alike in the light and dark
    // appearances.
    for (const Color* fixed :
         {&MosaqPanelPalette::onAccent(), &MosaqPanelPalette::onAccentSoft(), &MosaqPanelPalette::onAccentFaint()})
        EXPECT_EQ(fixed->resolve(dark), fixed->resolve(light));
}

// The glass may draw around its content but must not take part in the layout, or the panel's width
// would no longer be that of its content.
TEST_F(PanelControls, GlassAddsNothingToTheContentsSize) {
    ViewHost host(mosaqPanelGlass(ColorView(Color::clear()).frame(364, 200), 26));
    EXPECT_EQ(host.fittingSize(), (Size{364, 200}));
    // Only the width is fixed, so the height comes from the hairline itself.
    ViewHost hair(VStack({View(MosaqPanelHair{})}).frame(300, std::nullopt));
    EXPECT_EQ(hair.fittingSize().height, 0.5);
}

}  // namespace
}  // namespace pellucor
