/*
 * Checks how a saved window frame is carried from one usable area to another and how the target
 * screen is picked. Placement scales the frame's edges between the areas, rounds them, then pushes
 * or cuts the result to fit the bounds. Screen lookup is separate and goes by display id.
 */
#include "layout/layout_scaling.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

TEST(LayoutScaling, PlaceMapsRoundsAndClamps) {
    struct Case {
        const char* name;
        Rect frame, savedArea, targetArea, bounds, expected;
    };
    // Bounds without a size switch clamping off, so these cases show the mapping by itself.
    const Rect none(0, 0, 0, 0);
    // Edges are rounded before the size is taken. With scale 10 / 4, a frame from 1 to 2 maps to
    // 2.5 and 5, rounds to 3 and 5, and is 2 wide; rounding the width 2.5 itself would give 3. In
    // the first case the areas differ by 0.4 at most, so the frame comes back with its fractions
    // intact.
    const Case cases[] = {
        {"same area within half a point", Rect(10.25, 20.75, 500.5, 400), Rect(0, 0, 1512, 944),
         Rect(0, 0.4, 1512, 944.3), Rect(0, 0, 1512, 982), Rect(10.25, 20.75, 500.5, 400)},
        {"doubled", Rect(100, 100, 400, 300), Rect(0, 0, 1000, 800), Rect(0, 0, 2000, 1600), none,
         Rect(200, 200, 800, 600)},
        {"corners rounded before the size", Rect(1, 0, 1, 10), Rect(0, 0, 4, 10), Rect(0, 0, 10, 10), none,
         Rect(3, 0, 2, 10)},
        {"halves away from zero", Rect(-1, 0, 1, 10), Rect(0, 0, 4, 10), Rect(0, 0, 10, 10), none, Rect(-3, 0, 3, 10)},
        {"at least one point", Rect(0, 0, 0.1, 10), Rect(0, 0, 100, 100), Rect(0, 0, 10, 100), none, Rect(0, 0, 1, 10)},
        {"moved onto another display", Rect(0, 0, 500, 400), Rect(0, 0, 1000, 800), Rect(1000, 100, 1000, 800), none,
         Rect(1000, 100, 500, 400)},
        {"pushed back from the high edge", Rect(900, 100, 300, 200), Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800),
         Rect(0, 0, 1000, 800), Rect(700, 100, 300, 200)},
        {"cut to the bounds", Rect(-50, 100, 1200, 200), Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800),
         Rect(0, 0, 1000, 800), Rect(0, 100, 1000, 200)},
        {"pushed past the low edge", Rect(-50, -20, 300, 200), Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800),
         Rect(0, 0, 1000, 800), Rect(0, 0, 300, 200)},
        {"bounds without width leave it unclamped", Rect(100, 100, 400, 300), Rect(0, 0, 1000, 800),
         Rect(0, 0, 2000, 1600), Rect(0, 0, 0, 800), Rect(200, 200, 800, 600)},
        {"empty saved area: unmapped but clamped", Rect(900, 100, 300, 200), Rect(0, 0, 0, 800), Rect(0, 0, 1000, 800),
         Rect(0, 0, 1000, 800), Rect(700, 100, 300, 200)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutScaling::place(c.frame, c.savedArea, c.targetArea, c.bounds), c.expected) << c.name;
}

TEST(LayoutScaling, NeighboursKeepTheirSharedEdge) {
    const Rect s(0, 0, 1440, 875), t(0, 0, 1707, 1043);
    // The shared edge 481 maps to about 570.19 in both calls and rounds to 570, which leaves no
    // gap or overlap.
    const Rect left = LayoutScaling::place(Rect(0, 0, 481, 875), s, t, t);
    const Rect right = LayoutScaling::place(Rect(481, 0, 959, 875), s, t, t);
    EXPECT_EQ(left.maxX(), right.minX());
    EXPECT_EQ(right.maxX(), t.maxX());
}

TEST(LayoutScaling, ScreenIndexFindsTheFirstScreenOfTheDisplay) {
    SavedLayout layout;
    layout.display.id = "B";
    auto screen = [](std::string id) { return SnapScreen{std::move(id), Rect(), Rect(), {}, {}, {}}; };
    // Two screens carry id "B" and the lower index wins; the lookup below shows that ids are
    // case-sensitive.
    EXPECT_EQ(LayoutScaling::screenIndex(layout, {screen("A"), screen("B"), screen("B")}), 1);
    EXPECT_EQ(LayoutScaling::screenIndex(layout, {screen("b")}), std::nullopt);
    EXPECT_EQ(LayoutScaling::screenIndex(layout, {}), std::nullopt);
}

}  // namespace
}  // namespace pellucor
