/*
 * Checks the rectangle rules on small numbers that can be worked out by hand. Results are compared
 * exactly, without a tolerance, and Rect's == looks at stored values, so a result must match in
 * its stored form and not just cover the same area. The tests share no state and can run in any
 * order.
 */
#include "platform/geometry/geometry.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

TEST(Rect, ReadsGoThroughTheStandardisedForm) {
    Rect r(10, 20, -4, -6);
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.minY(), 14);
    EXPECT_EQ(r.maxY(), 20);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.midY(), 17);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.height(), 6);
    EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
    EXPECT_TRUE(r.equalTo(Rect(6, 14, 4, 6)));
    // The same area, but stored as 10, 20, -4, -6, so plain == tells the two apart.
    EXPECT_FALSE(r == Rect(6, 14, 4, 6));
}

TEST(Rect, InsetThatLeavesNothingIsNull) {
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
    // 10 - 2 * 5 is exactly 0, the last inset that still yields a rectangle.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(5, 5), Rect(5, 5, 0, 0));
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(0, 5.5).isNull());
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-2, -2), Rect(-2, -2, 14, 14));
    // Growing the null rectangle must not bring one into being.
    EXPECT_TRUE(Rect::null().insetBy(-5, -5).isNull());
}

TEST(Rect, Intersection) {
    struct Case {
        Rect a, b;
        bool null;
        Rect expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, false, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false, {10, 0, 0, 5}},  // touching: zero area, not null
        {{0, 0, 10, 10}, {10, 10, 5, 5}, false, {10, 10, 0, 0}},
        {{0, 0, 10, 10}, {10.5, 0, 5, 5}, true, {}},
        {{0, 0, 10, 10}, Rect::null(), true, {}},
    };
    for (const auto& c : cases) {
        Rect i = c.a.intersection(c.b);
        EXPECT_EQ(i.isNull(), c.null) << c.a << " " << c.b;
        // For the null cases `expected` is only a filler, the zero rectangle, which would not
        // equal a null result.
        if (!c.null) {
            EXPECT_EQ(i, c.expected);
        }
    }
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(10, 0, 5, 5)));
    // Overlap runs over x 9..10 and y 0..5, so there is area.
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersects(Rect(9, 0, 5, 5)));
}

TEST(Rect, NullRectangleRules) {
    Rect n = Rect::null();
    EXPECT_TRUE(n.isNull());
    EXPECT_TRUE(n.isEmpty());
    EXPECT_TRUE(n.offsetBy(3, 4).isNull());
    EXPECT_TRUE(n.standardized().isNull());
    EXPECT_TRUE(n.equalTo(Rect::null()));
    // Both are empty, but the zero rectangle has a place and the null one has none.
    EXPECT_FALSE(n.equalTo(Rect::zero()));
    EXPECT_FALSE(Rect::zero().isNull());
    EXPECT_TRUE(Rect::zero().isEmpty());
    EXPECT_EQ(n.unionWith(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
}

TEST(Rect, PointContainmentBothForms) {
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.containsHalfOpen({0, 0}));
    EXPECT_FALSE(r.containsHalfOpen({10, 5}));
    EXPECT_TRUE(r.containsInclusive({10, 10}));
    EXPECT_FALSE(r.containsInclusive({10.01, 10}));
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    // Its right edge is 1 + 10 = 11, past 10, although its origin lies inside.
    EXPECT_FALSE(r.contains(Rect(1, 1, 10, 1)));
}

TEST(Rect, Divide) {
    Rect slice, rest;
    Rect(0, 0, 100, 50).divide(30, RectEdge::maxX, slice, rest);
    EXPECT_EQ(slice, Rect(70, 0, 30, 50));
    EXPECT_EQ(rest, Rect(0, 0, 70, 50));
    // The amount exceeds the height of 50 and is clamped, leaving a remainder of zero height at y
    // 50 that is not null.
    Rect(0, 0, 100, 50).divide(80, RectEdge::minY, slice, rest);
    EXPECT_EQ(slice, Rect(0, 0, 100, 50));
    EXPECT_EQ(rest, Rect(0, 50, 100, 0));
}

}  // namespace
}  // namespace pellucor::platform
