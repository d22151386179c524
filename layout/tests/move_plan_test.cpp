/*
 * Checks the plan for moving a window from one frame to another and the tolerant frame comparison.
 * A plan tells whether the window must first be shrunk, whether its origin moves and whether
 * anything changes, each with a tolerance of two points. Equality of plans is exact but ignores
 * how a rectangle is written, while the frame comparison is tolerant and reads the stored numbers.
 */
#include "layout/move_plan.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

TEST(MovePlanTest, StartSizeShrinksFirstAndKeepsGrowingAxes) {
    struct Row {
        Rect from;
        Rect to;
        std::optional<Size> start;
    };
    // Each axis takes the smaller of its two lengths: 800x600 to 400x700 starts at 400x600.
    // Without an axis that shrinks by more than 2 there is no start size, so 798 gives none and
    // 797.5 does.
    for (const Row& row : {Row{{0, 0, 800, 600}, {0, 0, 400, 700}, Size(400, 600)},
                           Row{{0, 0, 800, 600}, {50, 50, 801, 1000}, std::nullopt},
                           Row{{0, 0, 800, 600}, {0, 0, 798, 598}, std::nullopt},
                           Row{{0, 0, 800, 600}, {0, 0, 797.5, 600}, Size(797.5, 600)},
                           Row{{0, 0, 800, 600}, {0, 0, 900, 300}, Size(800, 300)}}) {
        EXPECT_EQ(MovePlan({row.from, row.to}).startSize(), row.start) << row.to;
    }
}

TEST(MovePlanTest, MovesAndChangesBeyondTwoPoints) {
    const Rect from(100, 100, 800, 600);
    EXPECT_FALSE(MovePlan({from, {102, 98, 800, 600}}).moves());
    EXPECT_TRUE(MovePlan({from, {102.5, 100, 800, 600}}).moves());
    EXPECT_TRUE(MovePlan({from, {100, 97.5, 800, 600}}).moves());

    // The limit applies to each component by itself, so four small differences do not add up to a
    // change.
    EXPECT_FALSE(MovePlan({from, {101, 101, 802, 598}}).changes());
    EXPECT_TRUE(MovePlan({from, {100, 100, 800, 603}}).changes());
    // A change of height alone is a change but not a move.
    EXPECT_FALSE(MovePlan({from, {100, 100, 800, 603}}).moves());
}

TEST(MovePlanTest, EqualityAndHashReadStandardisedRectangles) {
    const MovePlan plan{{100, 100, 800, 600}, {0, 0, 400, 300}};
    // Negative sizes describe the same area: x 900 with width -800 spans 100 to 900.
    const MovePlan flipped{{900, 700, -800, -600}, {400, 0, -400, 300}};
    EXPECT_EQ(plan, flipped);
    EXPECT_EQ(std::hash<MovePlan>{}(plan), std::hash<MovePlan>{}(flipped));
    EXPECT_NE(plan, (MovePlan{{100, 100, 800, 600}, {0, 0, 400, 301}}));
    EXPECT_NE(plan, (MovePlan{Rect::null(), {0, 0, 400, 300}}));
}

TEST(FrameMatchTest, InclusiveToleranceOnEveryComponent) {
    const Rect a(10, 10, 300, 200);
    EXPECT_TRUE(FrameMatch::same(a, Rect(12, 10, 300, 200)));
    EXPECT_FALSE(FrameMatch::same(a, Rect(12.1, 10, 300, 200)));
    EXPECT_FALSE(FrameMatch::same(a, Rect(10, 10, 300, 197)));
    EXPECT_TRUE(FrameMatch::same(a, Rect(10, 10, 300, 197), 3));
    // Stored values, not standardised ones.
    EXPECT_FALSE(FrameMatch::same(Rect(310, 10, -300, 200), a));
    EXPECT_TRUE(FrameMatch::same(Size(300, 200), Size(298, 202)));
    EXPECT_FALSE(FrameMatch::same(Point(0, 0), Point(0, 2.5)));
}

}  // namespace
}  // namespace pellucor
