/*
 * Checks the parts of a settings column by laying them out in a `ViewHost` and reading the element
 * tree that results. A test builds a view, calls `update` and then searches the tree by painted
 * colour, effect, node kind or text. Frames and paddings are compared with exact numbers, so a
 * change to the spacing of a part shows up here.
 */
#include "kit/ui/column_row.h"

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

// The pointer rests inside the row in both runs, so the selected run has both looks to choose
// from. It must then paint the accent and no well, with one shadow.
TEST(ColumnRow, SelectedLookWinsOverHoverAndLeavesGapsBetweenRows) {
    VirtualMainLoop loop;
    for (bool selected : {false, true}) {
        ColumnRow row{.title = "Keyboard", .subtitle = "Shortcuts", .selected = selected, .choose = [] {}};
        row.well = RowWell{selected, 28, true, WellSymbol{"keyboard", std::nullopt, selected, 13}};
        ViewHost host(View(row).frame(240, std::nullopt), Size{240, 44});
        host.update();
        host.mouseMoved({120, 22});
        // The hover changes the row's look, which is read from the tree of the next update.
        host.update();
        auto accent = paintedWith(*host.root(), House::accent());
        auto well = paintedWith(*host.root(), House::well());
        const Element* highlight = selected ? accent.front() : well.front();
        EXPECT_EQ(well.empty(), selected);
        // The row is 44 high and its highlight 40, from 2 to 42. Two rows stacked without spacing
        // therefore show a gap of 4 between their highlights.
        EXPECT_EQ(highlight->frame, (Rect{0, 2, 240, 40}));
        EXPECT_EQ(effects<detail::ShadowEffect>(*host.root()).size(), selected ? 1u : 0u);
        EXPECT_EQ(host.findText("Shortcuts").foreground(),
                  (selected ? Color::white() : House::inkSecondary()).resolve(Appearance::aqua()));
        EXPECT_EQ(host.findText("Keyboard").foreground(),
                  (selected ? Color::white() : House::ink()).resolve(Appearance::aqua()));
        // The symbol keeps its own colour: accent on the white well when selected.
        const Element* symbol = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
        EXPECT_EQ(*symbol->foreground(), (selected ? House::accent() : House::ink()).resolve(Appearance::aqua()));
    }
}

TEST(RowWell, RoundOrSquareCorners) {
    // For a well of 28 the round radius is half the size, 14, and the square one 0.31 of it, 8.68.
    for (auto [round, radius] : {std::pair{true, 14.0}, std::pair{false, 8.68}}) {
        ViewHost host(View(RowWell{false, 28, round, EmptyView()}), Size{28, 28});
        host.update();
        auto clip = effects<detail::ClipEffect>(*host.root());
        ASSERT_EQ(clip.size(), 1u);
        EXPECT_NEAR(clip[0]->shape.cornerRadius(), radius, 1e-9);
        // The radius alone would not tell the two apart: a rounded rectangle of radius 14 on a 28
        // point square looks like the circle.
        EXPECT_EQ(shapeData(shapes(*host.root())[0]).shape.kind(),
                  round ? Shape::Kind::circle : Shape::Kind::roundedRectangle);
    }
    const Color tint = Color::hex(0xFF2D55);
    // A tint given to the symbol wins over the selection, so both runs expect the same colour.
    for (bool selected : {false, true}) {
        ViewHost host(View(WellSymbol{"heart", tint, selected, 13}), Size{20, 20});
        host.update();
        EXPECT_EQ(
            *first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; })->foreground(),
            tint.resolve(Appearance::aqua()));
    }
}

TEST(ModuleLabel, UndoesTheStackSpacingItReads) {
    struct Case {
        double spacing;
        EdgeInsets labelPadding;
        double notePadding;
    };
    // Each vertical padding shrinks by the stack's spacing. With a spacing of 10 the label's 18
    // and 7 become 8 and -3 and the note's 12 becomes 2. A negative padding is expected here,
    // since -3 and the stack's 10 make 7 again.
    for (const Case& c : {Case{0, {.top = 18, .leading = 10, .bottom = 7, .trailing = 10}, 12},
                          Case{10, {.top = 8, .leading = 10, .bottom = -3, .trailing = 10}, 2}}) {
        // The spacing is given twice, to the stack for its layout and to the environment where the
        // parts read it. The two must agree for the sum to come out.
        View page = VStack(HorizontalAlignment::leading, c.spacing,
                           {ModuleLabel{"Snapping", "2 of 4", 18}, ColumnNote{"Snap areas follow the pointer."}})
                        .environment(moduleStackSpacing, c.spacing);
        ViewHost host(page.frame(300, 200), Size{300, 200});
        host.update();
        auto paddings = all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::padding; });
        ASSERT_GE(paddings.size(), 2u);
        EXPECT_EQ(paddings[0]->data<detail::PaddingData>()->insets, c.labelPadding);
        EXPECT_EQ(paddings[1]->data<detail::PaddingData>()->insets.top, c.notePadding);
    }
}

TEST(ColumnNote, LongTextWrapsAndGrowsTheNote) {
    std::string text(400, 'x');
    // Spaces at 10, 21, 32 and so on make words of ten letters, which gives the text places to
    // wrap.
    for (std::size_t i = 10; i < text.size(); i += 11)
        text[i] = ' ';
    ViewHost host(VStack({ColumnNote{text}}).frame(200, std::nullopt), std::nullopt);
    host.update();
    NodeRef note = host.findText(text);
    ASSERT_TRUE(note);
    // The bound is 72 points, so a note held to a line or two fails.
    EXPECT_GT(note.frame().height(), 12 * 1.2 * 5);
}

TEST(InspectorPanel, ContentMayReachPastTheSidesButNotTheEnds) {
    ViewHost host(View(InspectorPanel{Text("Body")}).frame(300, 400), Size{300, 400});
    host.update();
    auto masks = effects<detail::MaskEffect>(*host.root());
    ASSERT_EQ(masks.size(), 1u);
    const Element* masked = first(*host.root(), [](const Element& e) { return e.effectAs<detail::MaskEffect>(); });
    // The mask is the last child of the masked element, after the content.
    auto maskShapes = shapes(*masked->children.back());
    ASSERT_EQ(maskShapes.size(), 2u);
    // On a panel of 300 × 400 this part of the mask runs from -24 to 324 across, 24 past either
    // side, and from 24 to 376 down. The ends are left to the other shape, whose corner radius is
    // also 24.
    EXPECT_EQ(maskShapes[1]->frame, (Rect{-24, 24, 348, 352}));
    EXPECT_EQ(shapeData(maskShapes[0]).shape.cornerRadius(), 24);
    auto edge = shapes(*host.root()).back();
    // The negative inset moves the edge line half a point outwards.
    EXPECT_EQ(shapeData(edge).shape.insetAmount(), -0.5);
    EXPECT_EQ(*shapeData(edge).style->color(), House::glassEdge());
}

}  // namespace
}  // namespace pellucor
