/*
 * Hosts a settings row at a fixed width and checks its layout, click areas, hover fill and states.
 * A shared builder supplies the row, and the tests then read painted colours, frames and traits
 * from the element tree. After each input the host has to be updated before the tree is read, and
 * hover also needs the virtual loop moved on so that its change can finish.
 */
#include "app/components/mosaq_column_row.h"

#include <gtest/gtest.h>

#include "app/components/mosaq_settings_palette.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

// Differs from the palette's colours, so searching for it finds the symbol square and nothing
// else.
const Color blue = Color::hex(0x0A84FF);

// Fixes the width at 320 and leaves the height to the host. The trailing control is a clear 40 ×
// 20 area, which takes up room without adding a visible colour.
View row(std::function<void()> choose, bool selected = false, std::optional<std::string> subtitle = "Halves",
         bool isOn = true) {
    return View(MosaqColumnRow{"keyboard", blue, "Shortcuts", std::move(subtitle), selected, isOn, std::move(choose),
                               ColorView(Color::clear()).frame(40, 20)})
        .frame(320, std::nullopt);
}

TEST(MosaqColumnRow, TextStartsFortyEightPointsInAndATitleAloneIsCentred) {
    // Runs with and without a subtitle, since the text's left edge must not depend on it.
    for (std::optional<std::string> subtitle : {std::optional<std::string>("Halves"), std::optional<std::string>()}) {
        ViewHost host(row([] {}, false, subtitle), Size{320, 60});
        host.update();
        NodeRef title = host.findText("Shortcuts");
        // The 48 points are 10 before the square, 26 for the square and 12 between it and the
        // text.
        EXPECT_EQ(title.frame().minX(), 48);
        EXPECT_EQ(title.font().size, 13);
        if (!subtitle) {
            EXPECT_NEAR(title.frame().midY(), 30, 1e-9);
        }
        auto squares = paintedWith(*host.root(), blue);
        ASSERT_EQ(squares.size(), 1u);
        // The square is centred in the 60 point row: (60 − 26) ÷ 2 = 17. Its corner radius is 0.27
        // of its side, 0.27 × 26 = 7.02.
        EXPECT_EQ(squares[0]->frame, (Rect{10, 17, 26, 26}));
        EXPECT_NEAR(shapeData(squares[0]).shape.cornerRadius(), 7.02, 1e-9);
    }
}

TEST(MosaqColumnRow, OnlyTheSquareAndTextsChooseTheRow) {
    int chosen = 0;
    ViewHost host(row([&] { ++chosen; }), Size{320, 48});
    host.update();
    // Each entry pairs a point at mid-height with the number of choices a click there must cause.
    // The point at 200 lies right of the text, so the whole text column has to react, not just its
    // letters.
    struct Click {
        Point at;
        int chosen;
    };
    // Square, empty text column, trailing control, chevron, side padding.
    for (const Click& c : {Click{{20, 24}, 1}, Click{{200, 24}, 1}, Click{{262, 24}, 0}, Click{{304, 24}, 0},
                           Click{{3, 24}, 0}, Click{{317, 24}, 0}}) {
        // Cleared for each click, so a count of 1 also rules out a double report.
        chosen = 0;
        host.mouseDown(c.at);
        host.mouseUp(c.at);
        host.update();
        EXPECT_EQ(chosen, c.chosen) << c.at.x;
    }
}

TEST(MosaqColumnRow, HoverAnywhereFillsTheRowLeavingTwoPointsAboveAndBelow) {
    VirtualMainLoop loop;
    ViewHost host(row([] {}), Size{320, 48});
    host.update();
    EXPECT_TRUE(paintedWith(*host.root(), MosaqSettingsPalette::rowHover()).empty());
    host.mouseMoved({304, 24});  // the chevron
    // The first update takes in the hover, the loop then runs for a second, and the second update
    // lays out the settled state.
    host.update();
    loop.advance(1);
    host.update();
    auto hover = paintedWith(*host.root(), MosaqSettingsPalette::rowHover());
    ASSERT_EQ(hover.size(), 1u);
    // The fill spans the full width and leaves 2 points at top and bottom: 48 − 4 = 44.
    EXPECT_EQ(hover[0]->frame, (Rect{0, 2, 320, 44}));
    EXPECT_EQ(shapeData(hover[0]).shape.cornerRadius(), 8);
    host.mouseExited();
    host.update();
    loop.advance(1);
    host.update();
    EXPECT_TRUE(paintedWith(*host.root(), MosaqSettingsPalette::rowHover()).empty());
}

TEST(MosaqColumnRow, SelectedOnlyChangesTheTraitsAndOffDimsSquareAndTitle) {
    for (bool selected : {false, true}) {
        ViewHost host(row([] {}, selected), Size{320, 48});
        host.update();
        auto buttons = all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::button; });
        // A single button covers square and texts, so assistive technology meets one element that
        // carries the selected trait.
        ASSERT_EQ(buttons.size(), 1u);
        AccessibilityTrait traits = host.ref(buttons[0]).traits();
        EXPECT_TRUE(hasTrait(traits, AccessibilityTrait::button));
        EXPECT_EQ(hasTrait(traits, AccessibilityTrait::selected), selected);
        // The title keeps its normal ink in both passes, which shows that selection does not
        // recolour it.
        EXPECT_EQ(host.findText("Shortcuts").foreground(), MosaqSettingsPalette::ink().resolve(Appearance::aqua()));
    }
    ViewHost off(row([] {}, false, "Halves", false), Size{320, 48});
    off.update();
    // When off, the square gives up its own colour for the secondary ink at 0.45, and the title
    // drops to the subtitle's colour. The symbol on the square stays white.
    EXPECT_TRUE(paintedWith(*off.root(), blue).empty());
    EXPECT_EQ(paintedWith(*off.root(), MosaqSettingsPalette::inkSecondary().opacity(0.45)).size(), 1u);
    EXPECT_EQ(off.findText("Shortcuts").foreground(), MosaqSettingsPalette::inkSecondary().resolve(Appearance::aqua()));
    EXPECT_EQ(off.findText("Halves").foreground(), MosaqSettingsPalette::inkSecondary().resolve(Appearance::aqua()));
    // Matches by symbol name as well as kind, so that another image in the row cannot be taken for
    // it.
    const Element* symbol = first(*off.root(), [](const Element& e) {
        return e.kind == detail::NodeKind::image && e.data<detail::ImageData>()->image.name == "keyboard";
    });
    ASSERT_TRUE(symbol);
    EXPECT_EQ(*symbol->foreground(), Color::white().resolve(Appearance::aqua()));
}

}  // namespace
}  // namespace pellucor
