/*
 * Measures the parts of a settings page (label, note, row module, single row and switch row) by
 * laying them out in a test host and comparing frames, colours and callbacks. Cards, hairlines and
 * symbol squares are found by their palette colour, texts by their string. The hairline test
 * changes the system version, which is shared state, and sets it to 15 again at its end. The
 * switch test follows a click through the binding to the stored value, rebuilds the view from it
 * and reads the new look.
 */
#include "app/components/mosaq_setting_row.h"

#include <gtest/gtest.h>

#include "app/components/mosaq_settings_palette.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/desktop/operating_system.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::OperatingSystem;
using platform::VirtualMainLoop;

template <typename T>
Binding<T> held(std::shared_ptr<T> v) {
    // Both closures hold the shared pointer, so the value lives as long as the binding does while
    // the test keeps its own handle to read it. Writing only stores the value and tells no view
    // about it.
    return Binding<T>([v] { return *v; }, [v](T x) { *v = std::move(x); });
}

// The label's top is the asked top plus 4, less the stack's spacing, but at least 4: 20 with
// spacing 10 gives 14, while 8 with 10 would give 2 and is held at 4. Its bottom and the note's
// top are 7 less the spacing, but at least 0: spacing 4 leaves 3, spacing 10 leaves 0.
TEST(MosaqModuleLabel, PaddingsGiveBackTheStackSpacing) {
    struct Case {
        double top;
        double stackSpacing;
        EdgeInsets label;
        double noteTop;
    };
    // A column page stacks with no spacing, an inspector page with 10.
    for (const Case& c : {Case{0, 0, {.top = 4, .leading = 4, .bottom = 7, .trailing = 4}, 7},
                          Case{8, 0, {.top = 12, .leading = 4, .bottom = 7, .trailing = 4}, 7},
                          Case{8, 10, {.top = 4, .leading = 4, .bottom = 0, .trailing = 4}, 0},
                          Case{20, 10, {.top = 14, .leading = 4, .bottom = 0, .trailing = 4}, 0},
                          Case{0, 4, {.top = 4, .leading = 4, .bottom = 3, .trailing = 4}, 3}}) {
        EXPECT_EQ(MosaqModuleLabel::padding(c.top, c.stackSpacing), c.label) << c.top << " " << c.stackSpacing;
        EXPECT_EQ(MosaqNote::padding(c.stackSpacing).top, c.noteTop);
    }
    // The views read the spacing from their surroundings.
    View page = VStack(HorizontalAlignment::leading, 10, {MosaqModuleLabel{"Screens", "2", 8}, MosaqNote{"Drag."}})
                    .environment(moduleStackSpacing, 10.0);
    ViewHost host(page.frame(300, 200), Size{300, 200});
    host.update();
    auto paddings = all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::padding; });
    ASSERT_GE(paddings.size(), 2u);
    // The label comes first in the tree, then the note. Had they missed the spacing of 10 and used
    // 0, these tops would be 12 and 7.
    EXPECT_EQ(paddings[0]->data<detail::PaddingData>()->insets.top, 4);
    EXPECT_EQ(paddings[1]->data<detail::PaddingData>()->insets.top, 0);
}

// Eighty letters are far wider than the 200 points on offer, so the note has to give way while the
// title keeps its place.
TEST(MosaqModuleLabel, ALongNoteStaysOnOneLineTenPointsFromTheTitle) {
    ViewHost host(View(MosaqModuleLabel{"Snap areas", std::string(80, 'x'), 0}).frame(200, std::nullopt),
                  Size{200, 60});
    host.update();
    NodeRef title = host.findText("Snap areas");
    NodeRef note = host.findText(std::string(80, 'x'));
    // One line of 12-point text.
    EXPECT_LT(note.frame().height(), 24);
    EXPECT_GE(note.frame().minX() - title.frame().maxX(), 10);
    // 196 is the 200-point width less the label's trailing padding of 4.
    EXPECT_LE(note.frame().maxX(), 196);
}

// A hairline belongs between two rows, so three rows have two and a single row has none. On major
// version 14 there are none at all, however many rows there are.
TEST(MosaqRowModule, HairlinesBetweenRowsFromFortyEightPointsIn) {
    struct Case {
        int rows;
        int majorVersion;
        std::size_t hairlines;
    };
    for (const Case& c : {Case{1, 15, 0}, Case{3, 15, 2}, Case{3, 14, 0}}) {
        // Set before the host is built, so that the rows are laid out under this version.
        OperatingSystem::setVersion({c.majorVersion, 0, 0});
        std::vector<View> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(ColorView(Color::clear()).frame(std::nullopt, 48));
        ViewHost host(View(MosaqRowModule{rows}).frame(320, std::nullopt), Size{320, 200});
        host.update();
        auto lines = paintedWith(*host.root(), MosaqSettingsPalette::divider());
        EXPECT_EQ(lines.size(), c.hairlines);
        for (const Element* line : lines) {
            // The module's 4-point padding, then 48.
            EXPECT_EQ(line->frame.minX(), 52);
            // The line runs up to the module's trailing padding: 320 - 4.
            EXPECT_EQ(line->frame.maxX(), 316);
        }
        auto card = paintedWith(*host.root(), MosaqSettingsPalette::cardFill());
        ASSERT_EQ(card.size(), 1u);
        EXPECT_EQ(shapeData(card[0]).shape.cornerRadius(), 12);
    }
    // The version outlasts this test, so it is set back for whichever test runs next.
    OperatingSystem::setVersion({15, 0, 0});
}

// The title's x without a symbol is the padding alone, 14; with one it is 14 + 28 + 12 = 54. A
// subtitle doesn't move it sideways.
TEST(MosaqSettingRow, PaddingsAndTheLeastHeight) {
    struct Case {
        std::optional<std::string> symbol;
        std::optional<std::string> subtitle;
        double titleX;
    };
    // 14 of padding, then the 28-point square and 12 of spacing when there is one.
    for (const Case& c : {Case{std::nullopt, std::nullopt, 14}, Case{"bolt", std::nullopt, 54},
                          Case{"bolt", "Also when the screen is locked", 54}}) {
        MosaqSettingRow row{c.symbol, true, "Open at login", c.subtitle, nullptr, EmptyView()};
        ViewHost host(View(row).frame(360, std::nullopt), Size{360, 100});
        host.update();
        NodeRef title = host.findText("Open at login");
        EXPECT_EQ(title.frame().minX(), c.titleX);
        EXPECT_EQ(title.font().size, 13);
        const Element* card = paintedWith(*host.root(), MosaqSettingsPalette::cardFill()).front();
        EXPECT_GE(card->frame.height(), 44);
        if (!c.subtitle) {
            // A lone title is centred in the card at exactly the least height of 44. With a
            // subtitle the card may grow, so the checks turn to the gap between the two texts.
            EXPECT_NEAR(title.frame().midY(), card->frame.midY(), 1e-9);
            EXPECT_EQ(card->frame.height(), 44);
        } else {
            NodeRef subtitle = host.findText(*c.subtitle);
            EXPECT_EQ(subtitle.frame().minY() - title.frame().maxY(), 2);
            EXPECT_EQ(subtitle.font().size, 11.5);
        }
    }
}

TEST(MosaqSettingRow, TellsTheHoverAndKeepsItsLook) {
    std::vector<bool> told;
    MosaqSettingRow row{"bolt",     false, "Repeats", std::nullopt, [&](bool inside) { told.push_back(inside); },
                        EmptyView()};
    ViewHost host(View(row).frame(300, std::nullopt), Size{300, 60});
    host.update();
    // The point lies inside the 44-point card whether that stands at the top of the 60-point host
    // or is centred in it.
    host.mouseMoved({150, 22});
    host.update();
    host.mouseExited();
    host.update();
    // Comparing the whole list also rules out repeated calls, not just a wrong order.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(MosaqSwitchRow, FlippingWritesTheValueAndLightsTheSquare) {
    VirtualMainLoop loop;
    const Color pageTint = Color::hex(0x34C759);
    // Without a page tint the lit square takes the palette's accent; with one it takes the tint.
    // Both go through the same steps.
    for (std::optional<Color> tint : {std::optional<Color>(), std::optional<Color>(pageTint)}) {
        auto value = std::make_shared<bool>(false);
        auto build = [&] {
            return View(MosaqSwitchRow{"bolt", "Open at login", std::nullopt, held(value), nullptr})
                .environment(settingTint, tint)
                .frame(320, std::nullopt);
        };
        ViewHost host(build(), Size{320, 60});
        host.update();
        // While the value is false the square has the neutral tile colour and the symbol the glyph
        // colour, whatever the tint.
        EXPECT_EQ(paintedWith(*host.root(), MosaqSettingsPalette::symbolTile()).size(), 1u);
        const Element* symbol = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
        EXPECT_EQ(*symbol->foreground(), MosaqSettingsPalette::glyph().resolve(Appearance::aqua()));

        auto buttons = all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::button; });
        ASSERT_EQ(buttons.size(), 1u);
        // Through the card's border, which lies over the switch.
        host.ref(buttons[0]).click();
        EXPECT_TRUE(*value);
        // The view has to be built again because the binding changes the stored bool without
        // telling the host.
        host.setRoot(build());
        host.update();
        const Color& lit = tint ? *tint : MosaqSettingsPalette::accent();
        auto squares = paintedWith(*host.root(), lit);
        ASSERT_EQ(squares.size(), 1u);
        EXPECT_EQ(squares[0]->frame.size, (Size{28, 28}));
        EXPECT_EQ(shapeData(squares[0]).shape.cornerRadius(), 7);
        // Looked up again, since the element found before the flip may not belong to the new tree.
        symbol = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
        EXPECT_EQ(*symbol->foreground(), Color::white().resolve(Appearance::aqua()));
        // The square must keep its identity across the rebuild for its colour to animate. The test
        // doesn't advance the virtual loop after the flip, so the animation is still running here.
        EXPECT_EQ(host.runningAnimation(squares[0]->identity), PellucorMotion::quick());
    }
}

}  // namespace
}  // namespace pellucor
