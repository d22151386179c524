/*
 * Pins the arithmetic of SnapGeometry with plain numbers: the gaps around a snapped rectangle, the
 * choice of a screen for a rectangle or point, and the order in which screens are walked. The
 * cases share no state; screensAt turns frames into a screen list, and screen numbers in the
 * results are positions in that list. The y axis grows upwards, so a larger y is a higher row and
 * a rectangle's bottom edge is its smaller y. Where two screens fit equally well, the earlier one
 * wins.
 */
#include "layout/snap_geometry.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

// Uses each frame as its visible frame too and sets no strips. The screens share one id, so only
// their index tells them apart.
std::vector<SnapScreen> screensAt(std::initializer_list<Rect> frames) {
    std::vector<SnapScreen> screens;
    for (const Rect& f : frames)
        screens.push_back(SnapScreen{"s", f, f, {}, {}, {}});
    return screens;
}

TEST(SnapGeometryTest, ApplyGaps) {
    const Rect r(0, 0, 100, 100);
    using D = GapDimension;
    using E = GapEdges;
    EXPECT_EQ(SnapGeometry::applyGaps(r, D::both, E{}, 10), Rect(10, 10, 80, 80));
    // A shared edge gives up half the gap and an unshared one the whole gap, so the width is 100 -
    // 10 - 5 = 85.
    EXPECT_EQ(SnapGeometry::applyGaps(r, D::both, E::right, 10), Rect(10, 10, 85, 80));
    EXPECT_EQ(SnapGeometry::applyGaps(r, D::both, E::left | E::bottom, 10), Rect(5, 5, 85, 85));
    EXPECT_EQ(SnapGeometry::applyGaps(r, D::both, E::all, 10), Rect(5, 5, 90, 90));
    // Shared edges off the gapped axis are left alone.
    EXPECT_EQ(SnapGeometry::applyGaps(r, D::vertical, E::left | E::top, 10), Rect(0, 10, 100, 85));
    EXPECT_EQ(SnapGeometry::applyGaps(r, D::horizontal, E::all, 10), Rect(5, 0, 90, 100));
    EXPECT_EQ(SnapGeometry::applyGaps(r, D::none, E::all, 10), r);
    EXPECT_TRUE(SnapGeometry::applyGaps(r, D::both, E{}, 51).isNull());
    // Half gaps alone would leave a height of 15 - 5 - 5 = 5, yet the result is null: whole gaps
    // on both sides, 20 in all, have to fit first.
    EXPECT_TRUE(SnapGeometry::applyGaps(Rect(0, 0, 100, 15), D::both, E::all, 10).isNull());
}

TEST(SnapGeometryTest, ScreenForARectangle) {
    const auto screens = screensAt({Rect(0, 0, 1000, 800), Rect(900, 0, 1000, 800)});
    EXPECT_EQ(SnapGeometry::screenIndex(Rect(950, 100, 400, 300), screens), 1);  // inside 1, partly on 0
    // The overlap is 200 wide on screen 0 and 300 wide on screen 1.
    EXPECT_EQ(SnapGeometry::screenIndex(Rect(800, 100, 400, 300), screens), 1);  // larger share on 1
    EXPECT_EQ(SnapGeometry::screenIndex(Rect(750, 100, 400, 300), screens), 0);  // equal shares: earlier
    EXPECT_EQ(SnapGeometry::screenIndex(Rect(5000, 5000, 10, 10), screens), 0);
    EXPECT_EQ(SnapGeometry::screenIndex(Rect(1850, 100, 0, 300), screens), 1);  // held by its frame
    EXPECT_EQ(SnapGeometry::screenIndex(Rect(1950, 100, 0, 300), screens), 0);  // no area, no share
    EXPECT_EQ(SnapGeometry::screenIndex(Rect(1, 1, 1, 1), {}), 0);
}

TEST(SnapGeometryTest, ScreenForAPoint) {
    const auto screens = screensAt({Rect(0, 0, 1000, 800), Rect(1000, 0, 1000, 800)});
    // x = 1000 lies on the edge of both frames, and edges count as inside, so the first match is
    // taken.
    EXPECT_EQ(SnapGeometry::screenIndex(Point(1000, 400), screens), 0);
    EXPECT_EQ(SnapGeometry::screenIndex(Point(2000, 800), screens), 1);
    EXPECT_EQ(SnapGeometry::screenIndex(Point(2000.5, 400), screens), std::nullopt);
}

TEST(SnapGeometryTest, ReadingOrderTopRowFirstThenLeftToRight) {
    // 0 and 1 side by side with 1 on the left; 2 wholly above both; 3 below.
    const auto screens = screensAt(
        {Rect(0, 0, 1000, 800), Rect(-1000, 100, 1000, 800), Rect(0, 900, 800, 600), Rect(0, -700, 800, 600)});
    // Screen 2 begins at y 900, exactly where screen 1 ends, so touching still counts as wholly
    // above.
    EXPECT_EQ(SnapGeometry::ordered(screens), (std::vector<int>{2, 1, 0, 3}));
    // Same row and the same left edge: list order stays.
    EXPECT_EQ(SnapGeometry::ordered(screensAt({Rect(0, 0, 10, 10), Rect(0, 5, 20, 10)})), (std::vector<int>{0, 1}));
    EXPECT_TRUE(SnapGeometry::ordered({}).empty());
}

TEST(SnapGeometryTest, ReadingOrderSurvivesDegenerateFrames) {
    // Frames without height make the rule claim each lies above the other.
    const auto screens = screensAt({Rect(0, 0, 10, 0), Rect(0, 0, 10, 0), Rect(5, 0, 10, 0), Rect(0, 0, 0, 0)});
    auto order = SnapGeometry::ordered(screens);
    // Sorting discards the order, which has no right answer here; what remains checked is that
    // each index comes back exactly once.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(SnapGeometryTest, AdjacentWrapsInReadingOrder) {
    EXPECT_EQ(SnapGeometry::adjacent(0, screensAt({Rect(0, 0, 10, 10)})), std::nullopt);
    const auto two = screensAt({Rect(0, 0, 10, 10), Rect(10, 0, 10, 10)});
    EXPECT_EQ(SnapGeometry::adjacent(0, two), (SnapGeometry::Adjacent{1, 1}));
    EXPECT_EQ(SnapGeometry::adjacent(1, two), (SnapGeometry::Adjacent{0, 0}));
    // Left to right: 2, 0, 1.
    const auto three = screensAt({Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), Rect(-10, 0, 10, 10)});
    // The previous screen comes first in Adjacent and the next one second. Screen 2 is leftmost,
    // so its previous wraps round to 1.
    EXPECT_EQ(SnapGeometry::adjacent(2, three), (SnapGeometry::Adjacent{1, 0}));
    EXPECT_EQ(SnapGeometry::adjacent(0, three), (SnapGeometry::Adjacent{2, 1}));
    EXPECT_EQ(SnapGeometry::adjacent(1, three), (SnapGeometry::Adjacent{0, 2}));
    EXPECT_EQ(SnapGeometry::adjacent(5, three), std::nullopt);
}

}  // namespace
}  // namespace pellucor
