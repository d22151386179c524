/*
 * Checks the plain arithmetic of moving and resizing a frame: which corner a point picks, how
 * results are rounded and how the minimum size holds. The space is top-left, with y growing
 * downwards, so a smaller y is nearer the top.
 */
#include "layout/anywhere_geometry.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

TEST(AnywhereGeometry, CornerOfTheQuarterHoldingThePoint) {
    const Rect frame(100, 50, 100, 100);  // middle (150, 100)
    // The exact middle belongs to the right and bottom halves.
    EXPECT_EQ(AnywhereGeometry::corner({150, 100}, frame), ResizeCorner::bottomRight);
    EXPECT_EQ(AnywhereGeometry::corner({149.9, 99.9}, frame), ResizeCorner::topLeft);
    EXPECT_EQ(AnywhereGeometry::corner({190, 60}, frame), ResizeCorner::topRight);
    EXPECT_EQ(AnywhereGeometry::corner({101, 140}, frame), ResizeCorner::bottomLeft);
}

TEST(AnywhereGeometry, MovedRoundsTheOrigin) {
    // Halves go away from zero: 12.5 to 13, -2.5 to -3.
    EXPECT_EQ(AnywhereGeometry::moved(Rect(10, 20.5, 300, 200.5), {2.5, -23}), Rect(13, -3, 300, 200.5));
}

// In the first case the left edge goes to 350, only 50 from the fixed right edge at 400. The width
// is raised to 160, so the left edge ends at 400 - 160 = 240.
TEST(AnywhereGeometry, ResizedKeepsTheOppositeCornerAndTheMinimum) {
    struct Case {
        ResizeCorner corner;
        Rect start;
        Vector delta;
        Rect expected;
    };
    const Rect f(100, 100, 300, 200);
    const Case cases[] = {
        {ResizeCorner::topLeft, f, {250, 10}, Rect(240, 110, 160, 190)},
        // Edges 79.5 and 99.5 round to 80 and 100; sizes 320.5 and 200.5 to 321 and 201.
        {ResizeCorner::topLeft, f, {-20.5, -0.5}, Rect(80, 100, 321, 201)},
        {ResizeCorner::topRight, f, {50, 150}, Rect(100, 200, 350, 100)},
        {ResizeCorner::bottomLeft, f, {-10, -500}, Rect(90, 100, 310, 100)},
        {ResizeCorner::bottomRight, f, {-400, 30}, Rect(100, 100, 160, 230)},
        // Already below the minimum: grows to it whatever the delta.
        {ResizeCorner::bottomRight, Rect(0, 0, 50, 40), {1, 1}, Rect(0, 0, 160, 100)},
        {ResizeCorner::topLeft, Rect(0, 0, 50, 40), {0, 0}, Rect(-110, -60, 160, 100)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnywhereGeometry::resized(c.corner, c.start, c.delta), c.expected) << rawValue(c.corner);
    // A minimum passed in replaces the default of 160 by 100; the sizes would otherwise be -100
    // and -200.
    EXPECT_EQ(AnywhereGeometry::resized(ResizeCorner::bottomRight, f, {-400, -400}, {10, 20}), Rect(100, 100, 10, 20));
}

}  // namespace
}  // namespace pellucor
