/*
 * Checks the conversion between coordinates with a bottom-left origin and ones with a top-left
 * origin, which have separate types so that they can't be mixed up. A SpaceFlip holds one height,
 * the top of the first screen, and the same subtraction serves both directions.
 */
#include "layout/space_flip.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "layout/snap_screen.h"

namespace pellucor {
namespace {

// A rectangle or point of one space never stands in for the other's.
static_assert(!std::is_convertible_v<Rect, TopLeftRect>);
static_assert(!std::is_convertible_v<TopLeftRect, Rect>);
// Functions often take a const reference, so that route must be closed as well.
static_assert(!std::is_convertible_v<TopLeftRect, const Rect&>);
static_assert(!std::is_convertible_v<Point, TopLeftPoint>);
static_assert(!std::is_convertible_v<TopLeftPoint, Point>);

TEST(SpaceFlipTest, FlipsAboutThePrimaryTopAndBack) {
    const SpaceFlip flip(1080);
    // The new y is 1080 - 0 - 50 = 1030: the rectangle's height is subtracted too, since its
    // origin moves to the opposite edge.
    EXPECT_EQ(flip.topLeft(Rect(0, 0, 100, 50)), TopLeftRect(0, 1030, 100, 50));
    EXPECT_EQ(flip.bottomLeft(TopLeftRect(0, 1030, 100, 50)), Rect(0, 0, 100, 50));
    EXPECT_EQ(flip.bottomLeft(flip.topLeft(Rect(3, 7, 100, 50))), Rect(3, 7, 100, 50));
    // Read in the standardised form.
    EXPECT_EQ(flip.topLeft(Rect(100, 100, -50, -20)), TopLeftRect(50, 980, 50, 20));
    EXPECT_TRUE(flip.topLeft(Rect::null()).isNull());
    EXPECT_TRUE(flip.bottomLeft(TopLeftRect(Rect::null())).isNull());
    // A point has no height, so only 1080 - 80 remains.
    EXPECT_EQ(flip.topLeft(Point(5, 80)), TopLeftPoint(5, 1000));
    EXPECT_EQ(flip.bottomLeft(TopLeftPoint(5, 1000)), Point(5, 80));
}

TEST(SpaceFlipTest, ThePrimaryIsTheFirstScreen) {
    EXPECT_FALSE(SpaceFlip::primary(std::vector<Rect>{}));
    EXPECT_FALSE(SpaceFlip::primary(std::vector<SnapScreen>{}));
    // A primary display raised above the origin flips about its top.
    EXPECT_EQ(SpaceFlip::primary(std::vector<Rect>{Rect(0, 100, 800, 600), Rect(800, 0, 1000, 1000)}), SpaceFlip(700));
    const Rect frame(-1440, 0, 1440, 900);
    EXPECT_EQ(SpaceFlip::primary(std::vector<SnapScreen>{{.id = "a", .frame = frame, .visibleFrame = frame}}),
              SpaceFlip(900));
}

}  // namespace
}  // namespace pellucor
