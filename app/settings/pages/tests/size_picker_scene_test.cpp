/*
 * Checks the sample window and the grid lines drawn for the size picker, using the static
 * functions alone, with no view on screen. Places are fractions of the screen, while the lines are
 * in points of a given drawing size.
 */
#include "app/settings/pages/size_picker_scene.h"

#include <gtest/gtest.h>

#include "layout/window_action.h"

namespace pellucor {
namespace {

using platform::ui::Path;

// Elements come in pairs, the start and end of one line; equal x makes it vertical, equal y
// horizontal. Testing i + 1 against the size also copes with an empty path, where size() - 1 would
// wrap round.
int lines(const Path& path, bool vertical) {
    int count = 0;
    for (std::size_t i = 0; i + 1 < path.elements.size(); i += 2) {
        const Point a = path.elements[i].points[0], b = path.elements[i + 1].points[0];
        count += vertical ? a.x == b.x : a.y == b.y;
    }
    return count;
}

TEST(SizePickerScene, TheSampleCoversTheLeftTwoThirdsOfTheOrientedGrid) {
    // Two-thirds is rounded down to whole columns, but never to none: 6 columns give 4, 4 give 2
    // (half the screen) and 1 gives 1. Lines fall between cells, so 6 by 4 has 5 vertical and 3
    // horizontal ones.
    struct Case {
        PickerGrid grid;
        double aspect;
        double width;
        std::string_view title;
        int vertical, horizontal;
    } cases[] = {
        {PickerGrid(6, 4), 1.6, 4.0 / 6, "Left two-thirds", 5, 3},
        {PickerGrid(4, 3), 1.6, 0.5, WindowAction(WindowAction::leftHalf).title(), 3, 2},
        {PickerGrid(1, 4), 1.6, 1, WindowAction(WindowAction::maximize).title(), 0, 3},
        // A portrait drawing counts the grid as 4 columns and 6 rows.
        {PickerGrid(6, 4), 0.625, 0.5, WindowAction(WindowAction::leftHalf).title(), 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid.title() + " at " + std::to_string(c.aspect));
        auto sample = SizePickerScene::sample(c.grid, c.aspect);
        EXPECT_NEAR(sample.place.minX(), 0, 1e-9);
        EXPECT_NEAR(sample.place.minY(), 0, 1e-9);
        // The calculator works in whole points.
        EXPECT_NEAR(sample.place.width(), c.width, 1e-3);
        EXPECT_NEAR(sample.place.height(), 1, 1e-9);
        EXPECT_EQ(sample.title, c.title);
        const double height = 300 / c.aspect;
        Path path = SizePickerScene::gridLines(c.grid, c.aspect, {300, height});
        EXPECT_EQ(lines(path, true), c.vertical);
        EXPECT_EQ(lines(path, false), c.horizontal);
    }
}

TEST(SizePickerScene, LinesSitOnPixelsBelowTheMenuBand) {
    Path path = SizePickerScene::gridLines(PickerGrid(4, 3), 1.6, {320, 200});
    // top = max(6, 7) = 7; x = round(80) + 0.5; y = round(193 / 3 + 7) + 0.5.
    ASSERT_GE(path.elements.size(), 8u);
    auto expectPoint = [&](std::size_t i, double x, double y) {
        EXPECT_NEAR(path.elements[i].points[0].x, x, 1e-9) << i;
        EXPECT_NEAR(path.elements[i].points[0].y, y, 1e-9) << i;
    };
    expectPoint(0, 80.5, 7);
    expectPoint(1, 80.5, 200);
    expectPoint(6, 0, 71.5);
    expectPoint(7, 320, 71.5);
}

// Ratios below 0.1 are raised to it, so 0.02 gives exactly the same sample.
TEST(SizePickerScene, AVeryTallRatioIsTreatedAsOneTenth) {
    auto tall = SizePickerScene::sample(PickerGrid(6, 4), 0.02);
    auto tenth = SizePickerScene::sample(PickerGrid(6, 4), 0.1);
    EXPECT_EQ(tall.place, tenth.place);
    EXPECT_EQ(tall.title, tenth.title);
}

}  // namespace
}  // namespace pellucor
