/*
 * Checks the grid that turns a pointer position or a window frame into a block of cells, and a
 * block of cells into a window rectangle. Cells are {column, row} with row 0 at the top, while
 * rectangles have y growing upwards, so each conversion flips the vertical axis. The tests go from
 * the small steps, cell(), selection() and rect(), to pick(), which combines a selection with a
 * screen, a gap and the calculator. A pick that fits a window action takes that action's result;
 * other picks get the cells themselves, less the gap.
 */
#include "layout/size_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layout/snap_calculator.h"

namespace pellucor {
namespace {

SnapScreen screen(Rect frame, Rect visible) { return SnapScreen{"S", frame, visible, {}, {}, {}}; }

// The visible area is 25 points shorter than the frame, so a pick that used the frame by mistake
// would give different numbers.
const std::vector<SnapScreen> kScreens{screen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875))};

TEST(SizeGrid, PickableActionsRunFromLeftHalfToAlmostMaximize) {
    const auto& actions = SizeGrid::pickableActions();
    ASSERT_EQ(actions.size(), 30u);
    EXPECT_EQ(actions.front(), WindowAction(WindowAction::leftHalf));
    EXPECT_EQ(actions.back(), WindowAction(WindowAction::almostMaximize));
}

// A fraction is scaled by the grid size, floored and clamped: 0.5 of 6 columns is column 3, and
// 1.0 would be column 6 but is held at 5. Clamping also has to cope with 1e300, which does not fit
// an int. A NaN in x resets the row as well, since y = 0.5 alone would give row 2.
TEST(SizeGrid, CellUnderAPoint) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SizeGrid::cell(6, 4, Point(1, 1)), (GridCell{5, 3}));
    EXPECT_EQ(SizeGrid::cell(6, 4, Point(-0.2, 0.5)), (GridCell{0, 2}));
    EXPECT_EQ(SizeGrid::cell(6, 4, Point(0.5, 1e300)), (GridCell{3, 3}));
    EXPECT_EQ(SizeGrid::cell(6, 4, Point(nan, 0.5)), (GridCell{0, 0}));
    // y is measured down from the rectangle's top edge.
    EXPECT_EQ(SizeGrid::cell(6, 4, Point(550, 10), Rect(0, 0, 600, 400)), (GridCell{5, 3}));
    EXPECT_EQ(SizeGrid::cell(6, 4, Point(0, 400), Rect(0, 0, 600, 400)), (GridCell{0, 0}));
    // A rectangle without width has no fractions to measure, so the answer is the first cell,
    // although y = 10 alone would be row 3.
    EXPECT_EQ(SizeGrid::cell(6, 4, Point(550, 10), Rect(0, 0, 0, 400)), (GridCell{0, 0}));
}

// The reverse of rect(): finds the block of cells that a window covers. A window too small to fill
// a cell still gets the one it lies in, and one larger than the area is cut to the grid. A null
// window or an area without width gives the default selection.
TEST(SizeGrid, SelectionOfAWindowFrame) {
    const Rect usable(0, 0, 1200, 800);  // cells of 200 by 200
    struct Case {
        const char* name;
        Rect window;
        GridSelection expected;
    };
    const Case cases[] = {
        {"left half", Rect(0, 0, 600, 800), GridSelection({0, 0}, {2, 3})},
        {"top right cell", Rect(1000, 600, 200, 200), GridSelection({5, 0}, {5, 0})},
        {"narrower than half a cell", Rect(410, 300, 50, 100), GridSelection({2, 2}, {2, 2})},
        {"beyond the frame", Rect(-500, -500, 3000, 3000), GridSelection({0, 0}, {5, 3})},
        {"null window", Rect::null(), GridSelection()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeGrid::selection(6, 4, c.window, usable), c.expected) << c.name;
    EXPECT_EQ(SizeGrid::selection(6, 4, Rect(0, 0, 600, 800), Rect(0, 0, 0, 800)), GridSelection());
}

TEST(SizeGrid, RectOfASelection) {
    const Rect r(0, 0, 1000, 800);
    EXPECT_EQ(SizeGrid::rect(GridSelection({0, 0}, {2, 3}), 6, 4, r), Rect(0, 0, 500, 800));
    // Edges are rounded, not sizes. Column 1 runs from 166.67 to 333.33, which become 167 and 333,
    // so it is 166 wide and not 167.
    EXPECT_EQ(SizeGrid::rect(GridSelection({1, 0}), 6, 4, r), Rect(167, 600, 166, 200));
    EXPECT_EQ(SizeGrid::rect(GridSelection({0, 3}, {5, 3}), 6, 4, Rect(10, 20, 1000, 800)), Rect(10, 20, 1000, 200));
    // Rows 1 and 2 are the lower two thirds: the top edge is 666.67, rounded to 667, and the
    // bottom stays at 0.
    EXPECT_EQ(SizeGrid::rect(GridSelection({1, 1}, {1, 2}), 3, 3, Rect(0, 0, 1000, 1000)), Rect(333, 0, 334, 667));
    // Clamped into the grid first.
    EXPECT_EQ(SizeGrid::rect(GridSelection({-4, -4}, {9, 9}), 6, 4, r), r);
}

// The comparisons are exact, because a difference of one point would show as a slit or an overlap
// between windows. The sizes are chosen so that they do not divide evenly, such as 1439 / 5 =
// 287.8, and the origin is not on whole points.
TEST(SizeGrid, NeighbouringRectsShareEdgesExactly) {
    const Rect r(13.5, 7.25, 1439, 877);
    for (int columns : {5, 7, 12}) {
        for (int c = 0; c + 1 < columns; ++c) {
            const Rect a = SizeGrid::rect(GridSelection({c, 0}), columns, 7, r);
            const Rect b = SizeGrid::rect(GridSelection({c + 1, 0}), columns, 7, r);
            EXPECT_EQ(a.maxX(), b.minX()) << columns << " " << c;
        }
        EXPECT_EQ(SizeGrid::rect(GridSelection({columns - 1, 0}), columns, 7, r).maxX(), r.maxX());
    }
    for (int row = 0; row + 1 < 7; ++row) {
        const Rect above = SizeGrid::rect(GridSelection({0, row}), 5, 7, r);
        const Rect below = SizeGrid::rect(GridSelection({0, row + 1}), 5, 7, r);
        // Row numbers grow downwards while y grows upwards, so the lower row's maxY meets the
        // upper row's minY.
        EXPECT_EQ(below.maxY(), above.minY()) << row;
    }
    EXPECT_EQ(SizeGrid::rect(GridSelection({0, 0}), 5, 7, r).maxY(), r.maxY());
    EXPECT_EQ(SizeGrid::rect(GridSelection({0, 6}), 5, 7, r).minY(), r.minY());
}

TEST(SizeGrid, PickMatchesAnActionWhereOneFits) {
    const Rect window(100, 100, 600, 400);
    const SnapSettings settings{10, RepeatMode::cycleSizes, 0.9, 30};
    auto whole = SizeGrid::pick(GridSelection::whole(6, 4), PickerGrid(), window, kScreens, 0, {}, true, settings);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->action, WindowAction(WindowAction::maximize));

    // Columns 0 to 2 of 6 over the full height are 720 of 1440 points, the same area as leftHalf,
    // so the pick takes over that action and its title.
    auto left = SizeGrid::pick(GridSelection({0, 0}, {2, 3}), PickerGrid(), window, kScreens, 0, {}, true, settings);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->action, WindowAction(WindowAction::leftHalf));
    EXPECT_EQ(left->title, "Left half");
    // Made with the real gap, as the calculator makes the action.
    const auto direct = SnapCalculator::calculate(
        {WindowAction::leftHalf, window, kScreens, 0, std::nullopt, std::nullopt, std::nullopt, true, settings});
    ASSERT_TRUE(direct);
    EXPECT_EQ(left->rect, direct->rect);
    EXPECT_EQ(left->calculated, direct->calculated);
    EXPECT_EQ(left->bounds, direct->bounds);

    // A portrait area swaps the grid, so the whole 4 × 6 grid still maximises.
    const std::vector<SnapScreen> tall{screen(Rect(0, 0, 1080, 1920), Rect(0, 0, 1080, 1895))};
    auto portrait = SizeGrid::pick(GridSelection::whole(4, 6), PickerGrid(), window, tall, 0, {}, true, settings);
    ASSERT_TRUE(portrait);
    EXPECT_EQ(portrait->action, WindowAction(WindowAction::maximize));
}

TEST(SizeGrid, PlainPicksGetTheGappedCells) {
    const Rect window(100, 100, 600, 400);
    const SnapSettings settings{10, RepeatMode::cycleSizes, 0.9, 30};
    // The top-left cell of 6 × 4 over 1440 × 875: (0, 656, 240, 219); its right
    // and bottom edges are inner and keep half a gap.
    auto cell = SizeGrid::pick(GridSelection({0, 0}), PickerGrid(), window, kScreens, 0, {}, true, settings);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->action);
    EXPECT_FALSE(cell->subAction);
    EXPECT_EQ(cell->title, "1 \u00d7 1");
    // Outer edges lose the whole gap of 10 and inner ones 5: x is 0 + 10, width 240 - 10 - 5 =
    // 225, y is 656 + 5 = 661 and height 219 - 5 - 10 = 204.
    EXPECT_EQ(cell->calculated, Rect(10, 661, 225, 204));
    EXPECT_EQ(cell->rect, Rect(10, 661, 225, 204));
    EXPECT_EQ(cell->bounds, Rect(0, 0, 1440, 875));

    // A window that cannot be resized keeps its size, centred in the cells.
    auto fixed =
        SizeGrid::pick(GridSelection({0, 0}), PickerGrid(), Rect(500, 500, 100, 100), kScreens, 0, {}, false, settings);
    ASSERT_TRUE(fixed);
    // Centred in the gapped cell: x is 10 + (225 - 100) / 2 = 72.5, rounded to 73, and y is 661 +
    // (204 - 100) / 2 = 713.
    EXPECT_EQ(fixed->rect, Rect(73, 713, 100, 100));

    // Without a gap the cells are used as they are; the selection comes back clamped.
    SnapSettings gapless = settings;
    gapless.gap = 0;
    auto clamped =
        SizeGrid::pick(GridSelection({-1, -1}, {0, 0}), PickerGrid(), window, kScreens, 0, {}, true, gapless);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->selection, GridSelection({0, 0}));
    EXPECT_EQ(clamped->rect, Rect(0, 656, 240, 219));
}

TEST(SizeGrid, PickWithoutAScreenOrRoomGivesNothing) {
    const SnapSettings settings{10, RepeatMode::cycleSizes, 0.9, 30};
    const Rect window(0, 0, 100, 100);
    // The list has one screen, so index 1 is just past its end and -1 is before its start.
    EXPECT_FALSE(SizeGrid::pick(GridSelection(), PickerGrid(), window, kScreens, 1, {}, true, settings));
    EXPECT_FALSE(SizeGrid::pick(GridSelection(), PickerGrid(), window, kScreens, -1, {}, true, settings));
    // Cells of about 8 points cannot hold a gap of 10 on each side.
    const std::vector<SnapScreen> tiny{screen(Rect(0, 0, 200, 200), Rect(0, 0, 200, 200))};
    // Cell {3, 3} has inner edges on all four sides and would lose 5 points at each, which is more
    // than its width of about 8.
    EXPECT_FALSE(SizeGrid::pick(GridSelection({3, 3}), PickerGrid(24, 24), window, tiny, 0, {}, true, settings));
}

}  // namespace
}  // namespace pellucor
