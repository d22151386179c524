/*
 * Checks how bar windows become strips of reserved room, keyed by display index. Placement first
 * assigns a bar to a display and an edge, then the strip's inset is taken from the bar's
 * thickness, and the largest inset is kept for a display. Coordinates are bottom-left based, so a
 * bar at y 0 lies on the bottom edge. The tests share one window level and two screen layouts.
 */
#include "layout/vesk_room.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

using Edge = VeskStrip::Edge;

constexpr std::int64_t kBar = 21;
const std::vector<Rect> kOne{{0, 0, 1440, 900}};
// Two displays side by side: the left one ends where the right one starts.
const std::vector<Rect> kTwo{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};

// The default x and width put the bar's middle at 400 + 320 = 720, the centre of the single
// 1440-wide display, so a test varies just height and y.
VeskBarWindow bottomBar(double height, double y = 0) { return {{400, y, 640, height}, kBar, 1}; }

TEST(VeskRoomTest, InsetIsThicknessCappedAndRounded) {
    struct Row {
        double thickness;
        std::optional<double> iconSize;
        double inset;
    };
    // In these rows the cap is the icon size plus 28: 48 gives 76 and 64 gives 92. A missing or
    // NaN size gives the same 76 as 48 does. A thickness of 70 is under the cap and stays, while
    // 40.5 rounds up to 41 and 40.4 down to 40.
    for (const Row& row : {Row{70, 48.0, 70}, Row{100, 48.0, 76}, Row{100, 64.0, 92}, Row{100, std::nullopt, 76},
                           Row{40.5, std::nullopt, 41}, Row{40.4, std::nullopt, 40}, Row{100, NAN, 76}}) {
        const VeskBarSettings settings{std::nullopt, row.iconSize, false};
        const auto strips = VeskRoom::strips({bottomBar(row.thickness)}, kOne, settings, kBar);
        ASSERT_EQ(strips.size(), 1u) << row.thickness;
        EXPECT_EQ(strips.at(0), (VeskStrip{Edge::bottom, row.inset})) << row.thickness;
    }
}

TEST(VeskRoomTest, IgnoredWindowsAndAutohide) {
    const VeskBarSettings settings;
    // The entries miss the expected level by one on either side, lower the last field to 0.01, or
    // shrink one side to 1.
    const std::vector<VeskBarWindow> ignored{
        {{400, 0, 640, 70}, kBar + 1, 1}, {{400, 0, 640, 70}, kBar - 1, 1}, {{400, 0, 640, 70}, kBar, 0.01},
        {{400, 0, 1, 70}, kBar, 1},       {{400, 0, 640, 1}, kBar, 1},
    };
    EXPECT_TRUE(VeskRoom::strips(ignored, kOne, settings, kBar).empty());
    EXPECT_TRUE(VeskRoom::strips({}, kOne, settings, kBar).empty());
    // The same bar leaves a strip in other tests, so the last setting alone empties the result.
    EXPECT_TRUE(VeskRoom::strips({bottomBar(70)}, kOne, {std::nullopt, std::nullopt, true}, kBar).empty());
    // Marks the other side of the limit: 0.01 above is ignored, 0.02 here counts.
    EXPECT_EQ(VeskRoom::strips({{{400, 0, 640, 70}, kBar, 0.02}}, kOne, settings, kBar).size(), 1u);
}

TEST(VeskRoomTest, BottomEdgeTolerance) {
    // An offset of 2 in either direction still touches the bottom edge, and 3 does not.
    EXPECT_EQ(VeskRoom::strips({bottomBar(70, 2)}, kOne, {}, kBar).size(), 1u);
    EXPECT_TRUE(VeskRoom::strips({bottomBar(70, 3)}, kOne, {}, kBar).empty());
    EXPECT_EQ(VeskRoom::strips({bottomBar(70, -2)}, kOne, {}, kBar).size(), 1u);
}

TEST(VeskRoomTest, Placement) {
    struct Row {
        const char* name;
        Rect bounds;
        std::vector<Rect> screens;
        std::optional<Edge> preferred;
        std::optional<VeskPlacement> placement;
    };
    // An upright bar straddling the shared edge: right edge of display 0,
    // left edge of display 1.
    const Rect straddling(1400, 100, 80, 600);
    // A bar at least as wide as it is high is matched to the bottom edge, an upright one to the
    // sides. The row at x 1361 ends at 1441, one past the display, and still counts as right.
    // Displays are tried in order before edges, so the bar from 1360 to 1440 goes to the right of
    // display 0 and not to the left of display 1. The preferred edge matters where an 80-wide
    // display lets the bar touch both sides. A bottom bar needs its middle on a display: 1820
    // falls between two, 1440 is just counted in.
    const Row rows[] = {
        {"square is horizontal", {0, 0, 80, 80}, kOne, Edge::left, VeskPlacement{0, Edge::bottom}},
        {"square off the bottom", {0, 100, 80, 80}, kOne, Edge::left, std::nullopt},
        {"upright on the left", {0, 100, 80, 600}, kOne, std::nullopt, VeskPlacement{0, Edge::left}},
        {"upright on the right", {1361, 100, 80, 600}, kOne, std::nullopt, VeskPlacement{0, Edge::right}},
        {"first display wins", {1440, 100, 80, 600}, kTwo, std::nullopt, VeskPlacement{1, Edge::left}},
        {"a bar that is both",
         {1360, 100, 80, 600},
         {{0, 0, 1440, 900}, {1360, 0, 1000, 900}},
         std::nullopt,
         VeskPlacement{0, Edge::right}},
        {"left tried first per display",
         {0, 100, 80, 600},
         {{0, 0, 80, 900}},
         std::nullopt,
         VeskPlacement{0, Edge::left}},
        {"right tried first when preferred",
         {0, 100, 80, 600},
         {{0, 0, 80, 900}},
         Edge::right,
         VeskPlacement{0, Edge::right}},
        {"middle outside the display",
         {1500, 0, 640, 70},
         {{0, 0, 1440, 900}, {2200, 0, 800, 600}},
         std::nullopt,
         std::nullopt},
        {"middle on the display's edge", {1120, 0, 640, 70}, kOne, std::nullopt, VeskPlacement{0, Edge::bottom}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VeskRoom::placement(row.bounds, row.screens, row.preferred), row.placement) << row.name;
    }
    // The bar spans 1400 to 1480, so both its sides miss the shared edge at 1440 by 40.
    EXPECT_FALSE(VeskRoom::placement(straddling, kTwo, std::nullopt));
}

TEST(VeskRoomTest, LargerInsetWinsPerDisplay) {
    // An icon size of 64 puts the cap at 92, so the insets of 50 and 60 below reach the comparison
    // uncapped.
    const VeskBarSettings settings{Edge::right, 64.0, false};
    const std::vector<VeskBarWindow> windows{
        {{0, 100, 50, 600}, kBar, 1},     // left of display 0
        {{1380, 100, 60, 600}, kBar, 1},  // right of display 0: larger, replaces
        {{1440, 0, 600, 60}, kBar, 1},    // bottom of display 1
        {{1440, 100, 60, 600}, kBar, 1},  // left of display 1, equal inset: the first stays
    };
    const auto strips = VeskRoom::strips(windows, kTwo, settings, kBar);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips.at(0), (VeskStrip{Edge::right, 60}));
    EXPECT_EQ(strips.at(1), (VeskStrip{Edge::bottom, 60}));
}

TEST(VeskRoomTest, BarWindowEquality) {
    const VeskBarWindow a{{10, 10, 100, 50}, kBar, 1};
    // A negative size runs back from its origin: from (110, 60) by -100 and -50 it covers the same
    // area as a. The hash has to agree as well, or equal windows would be separate keys in a
    // hashed container.
    EXPECT_EQ(a, (VeskBarWindow{{110, 60, -100, -50}, kBar, 1}));
    EXPECT_EQ(std::hash<VeskBarWindow>{}(a), std::hash<VeskBarWindow>{}({{110, 60, -100, -50}, kBar, 1}));
    EXPECT_NE(a, (VeskBarWindow{{10, 10, 100, 50}, kBar, 0.5}));
}

}  // namespace
}  // namespace pellucor
