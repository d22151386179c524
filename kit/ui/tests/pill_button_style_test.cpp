/*
 * Lays out buttons in the pill style and checks their width rule, their look in each state and the
 * spacing of icon labels. Expected widths come from the default text measurer, so they can be
 * worked out by hand: 6.5 points per character at size 13, plus 24 points of padding. Mouse events
 * change the button's state, and the host is updated afterwards so that effects and component
 * values show it. The prominent pill expresses states through brightness, the quiet one through
 * the module behind it.
 */
#include "kit/ui/pill_button_style.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

// The default measurer: 0.5 × the font size per character.
double textWidth(const std::string& text, double size = 13) { return 0.5 * size * text.size(); }

// Updates before searching, so the frame read from the result is laid out. Null when there is no
// button.
const Element* pillOf(ViewHost& host) {
    host.update();
    return first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::button; });
}

TEST(PillButtonStyle, WidthFromTheLabelAndTheMinimum) {
    struct Case {
        std::string title;
        std::optional<double> minWidth;
        double width;
    };
    const std::string longTitle = "Acknowledgements";
    // The width is the larger of the minimum and the label plus 24. OK needs 13 + 24 = 37, so a
    // minimum of 52 wins and one of 20 does not; the 16-character title needs 104 + 24 = 128. A
    // NaN minimum counts as none.
    for (const Case& c :
         {Case{"OK", 52, 52}, Case{longTitle, 52, textWidth(longTitle) + 24}, Case{"OK", 20, textWidth("OK") + 24},
          Case{"OK", std::nan(""), textWidth("OK") + 24}, Case{"Done", std::nullopt, textWidth("Done") + 24}}) {
        ViewHost host(Button(c.title, [] {}).buttonStyle(pillButtonStyle(true, c.minWidth)), std::nullopt);
        const Element* pill = pillOf(host);
        ASSERT_TRUE(pill);
        EXPECT_NEAR(pill->frame.width(), c.width, 1e-9) << c.title;
        EXPECT_EQ(pill->frame.height(), 30);
    }
    // With a minimum the label keeps its length in a narrow place; without, the place decides.
    for (auto [minWidth, whole] :
         {std::pair{std::optional<double>(52), true}, std::pair{std::optional<double>(), false}}) {
        // 60 points are far less than the 128 the pill would like, so the label either runs over
        // the place or gives way to it.
        ViewHost host(Button(longTitle, [] {}).buttonStyle(pillButtonStyle(false, minWidth)).frame(60, 30),
                      Size{60, 30});
        host.update();
        NodeRef text = host.findKind("text");
        ASSERT_TRUE(text);
        EXPECT_EQ(text.frame().width() >= textWidth(longTitle), whole);
    }
}

TEST(PillButtonStyle, PressedWinsOverHoverAndDisabledPillsAreDimmed) {
    VirtualMainLoop loop;
    for (bool enabled : {true, false}) {
        ViewHost host(Button("Done", [] {}).buttonStyle(pillButtonStyle(true)).disabled(!enabled), Size{80, 40});
        // The pointer needs a laid-out tree to hit, so this update comes before the first move.
        host.update();
        host.mouseMoved({40, 20});
        host.update();
        // Searches the tree anew on each call, since an update may replace the effect. No effect
        // counts as a brightness of 0.
        auto brightness = [&] {
            auto found = effects<detail::BrightnessEffect>(*host.root());
            return found.empty() ? 0.0 : found[0]->amount;
        };
        EXPECT_EQ(brightness(), enabled ? 0.04 : 0);
        EXPECT_EQ(host.findText("Done").opacity(), enabled ? 1 : 0.45);
        // A disabled pill shows no hover brightness and is not pressed; its dimming is on the
        // text's opacity.
        if (!enabled) continue;
        host.mouseDown({40, 20});
        host.update();
        // The pointer is still over the pill. The pressed value replaces the hover value; adding
        // them would give -0.04.
        EXPECT_EQ(brightness(), -0.08);
        host.mouseUp({40, 20});
    }
}

TEST(PillButtonStyle, TheQuietPillHandsThePressToItsModule) {
    ViewHost host(Button("Cancel", [] {}).buttonStyle(pillButtonStyle(false)), Size{90, 40});
    host.update();
    host.mouseDown({45, 20});
    host.update();
    const auto* module = componentValue<HouseModule>(*host.root());
    ASSERT_TRUE(module);
    // Here the module does get the pressed state, unlike a module made with the houseModule
    // shortcut.
    EXPECT_TRUE(module->pressed);
    EXPECT_TRUE(module->lifted);
    EXPECT_EQ(module->shape.kind(), Shape::Kind::capsule);
    EXPECT_EQ(host.findText("Cancel").foreground(), House::ink().resolve(Appearance::aqua()));
}

TEST(PillButtonStyle, IconAndTitleLabelsSpaceTheirIcon) {
    ViewHost host(Button(Label("Copy", "doc.on.doc"), [] {}).buttonStyle(pillButtonStyle(false)), std::nullopt);
    host.update();
    const Element* icon = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
    ASSERT_TRUE(icon);
    // The icon's font is read from its environment: one point smaller than the title and semibold,
    // whereas the title keeps the regular size 13.
    EXPECT_EQ(icon->env->font, Font::system(12, Font::Weight::semibold));
    NodeRef title = host.findText("Copy");
    EXPECT_EQ(title.font(), Font::system(13));
    // The gap is measured between the two frames, from the icon's right edge to the title's left
    // edge.
    EXPECT_NEAR(title.frame().minX() - icon->frame.maxX(), 6, 1e-9);
}

}  // namespace
}  // namespace pellucor
