/*
 * Checks how the pacing picks a whole divisor of the display's rate and moves it as step costs
 * come in. Three slow steps in a row double the divisor, twelve fast ones halve it, and either
 * change clears the counts and the kept costs. The rate stays within 30 to 120 steps per second in
 * these cases.
 */
#include "layout/animation_pacing.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

TEST(AnimationPacingTest, InitialDivisor) {
    struct Row {
        std::int64_t maximumRate;
        std::optional<double> initialRate;
        std::int64_t divisor;
        double rate;
    };
    // A maximum of zero or less counts as 60. For 120 with 20 asked, the divisor stops at 4, since
    // 120 / 4 is the floor of 30.
    for (const Row& row : {Row{0, std::nullopt, 1, 60}, Row{-30, std::nullopt, 1, 60}, Row{120, std::nullopt, 1, 120},
                           Row{120, 60.0, 2, 60}, Row{240, std::nullopt, 2, 120}, Row{120, 20.0, 4, 30},
                           Row{60, 200.0, 1, 60}, Row{30, 10.0, 1, 30}}) {
        const AnimationPacing p(row.maximumRate, row.initialRate);
        EXPECT_EQ(p.divisor, row.divisor) << row.maximumRate;
        EXPECT_EQ(p.rate(), row.rate) << row.maximumRate;
        EXPECT_DOUBLE_EQ(p.interval(), 1 / row.rate) << row.maximumRate;
        EXPECT_TRUE(p.costs.empty());
    }
}

TEST(AnimationPacingTest, ThreeSlowStepsInARowHalveTheRate) {
    AnimationPacing p(60);
    // The budget at 60 steps per second is about 0.0167 s, so 0.02 is slow.
    p.observe(0.02);
    p.observe(0.02);
    p.observe(0.001);  // within budget: the count starts again
    EXPECT_EQ(p.slow, 0);
    p.observe(0.02);
    p.observe(0.02);
    EXPECT_EQ(p.divisor, 1);
    p.observe(0.02);
    EXPECT_EQ(p.divisor, 2);
    EXPECT_EQ(p.slow, 0);
    EXPECT_TRUE(p.costs.empty());

    // At 30 steps per second it goes no lower.
    for (int i = 0; i < 5; ++i)
        p.observe(0.05);
    // 0.05 s is over the 1/30 s budget too, so the count runs on with no change of rate to reset
    // it.
    EXPECT_EQ(p.divisor, 2);
    EXPECT_EQ(p.slow, 5);
}

TEST(AnimationPacingTest, TwelveFastStepsDoubleTheRate) {
    AnimationPacing p(120, 30.0);
    ASSERT_EQ(p.divisor, 4);
    // Budget 1/30 s; halving leaves 1/60 s, of which 65 % is about 0.0108 s.
    for (int i = 0; i < 11; ++i)
        p.observe(0.010);
    EXPECT_EQ(p.fast, 11);
    EXPECT_EQ(p.divisor, 4);
    p.observe(0.010);
    EXPECT_EQ(p.divisor, 2);
    EXPECT_EQ(p.fast, 0);
    EXPECT_TRUE(p.costs.empty());

    // The 90th percentile of eight costs is the second largest: one slow
    // step is tolerated, two reset the count.
    for (int i = 0; i < 6; ++i)
        p.observe(0.001);
    // The next halving would leave 1/120 s, of which 65 % is about 0.0054 s. 0.009 is above that
    // but within the present 1/60 s, so it is neither fast nor slow.
    p.observe(0.009);
    EXPECT_EQ(p.fast, 7);
    p.observe(0.009);
    EXPECT_EQ(p.fast, 0);
    EXPECT_EQ(p.divisor, 2);
}

TEST(AnimationPacingTest, NoFasterThanTheDisplayOr120) {
    AnimationPacing atMax(60);
    for (int i = 0; i < 20; ++i)
        atMax.observe(0.0001);
    EXPECT_EQ(atMax.divisor, 1);
    // With no faster rate to go to, fast steps are not even counted.
    EXPECT_EQ(atMax.fast, 0);

    AnimationPacing high(240);
    // Divisor 1 would mean 240 steps per second, above the limit of 120.
    ASSERT_EQ(high.divisor, 2);
    for (int i = 0; i < 20; ++i)
        high.observe(0.0001);
    EXPECT_EQ(high.divisor, 2);
    EXPECT_EQ(high.fast, 0);
}

TEST(AnimationPacingTest, KeepsAtMostEightCosts) {
    AnimationPacing p(60);
    for (int i = 0; i < 20; ++i)
        p.observe(0.0001 * i);
    ASSERT_EQ(p.costs.size(), 8u);
    // Twenty costs went in, numbered 0 to 19; the oldest are dropped first, leaving 12 to 19.
    EXPECT_EQ(p.costs.front(), 0.0001 * 12);
    EXPECT_EQ(p.costs.back(), 0.0001 * 19);
}

}  // namespace
}  // namespace pellucor
