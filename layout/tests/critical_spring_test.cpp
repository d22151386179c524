/*
 * Checks the spring against its closed formula, then the two-axis move built on it. The spring
 * works on displacement, the distance still left to the target, which decays towards zero; the
 * move subtracts the target, samples each axis by itself and adds the target back. Times given to
 * a move are absolute and are turned into time since its start.
 */
#include "layout/critical_spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pellucor {
namespace {

// The response is a divisor in omega, 2π / response, so zero, negative and NaN input are all
// raised to 0.01. The standard 0.24 gives about 26.18.
TEST(CriticalSpringTest, ResponseFloorAndStandard) {
    EXPECT_EQ(CriticalSpring(0).response(), 0.01);
    EXPECT_EQ(CriticalSpring(-3).response(), 0.01);
    EXPECT_EQ(CriticalSpring(std::nan("")).response(), 0.01);
    EXPECT_EQ(CriticalSpring::standard().response(), 0.24);
    EXPECT_NEAR(CriticalSpring::standard().omega(), 26.18, 0.005);
    EXPECT_EQ(CriticalSpring(0.5), CriticalSpring(0.5));
}

TEST(CriticalSpringTest, ClosedFormSolution) {
    const CriticalSpring spring(0.24);
    const double w = 2 * std::numbers::pi / 0.24;
    // At or before time zero the input comes back exactly, without going through the exponential.
    EXPECT_EQ(spring.sample(100, 7, 0), (SpringSample{100, 7}));
    EXPECT_EQ(spring.sample(100, 7, -1), (SpringSample{100, 7}));

    const double t = 0.05;
    const double c = 7 + w * 100;
    const SpringSample s = spring.sample(100, 7, t);
    EXPECT_DOUBLE_EQ(s.displacement, (100 + c * t) * std::exp(-w * t));
    EXPECT_DOUBLE_EQ(s.velocity, (7 - c * w * t) * std::exp(-w * t));

    // The velocity is the derivative of the displacement.
    const double h = 1e-6;
    // A central difference: the slope between two samples 1e-6 s either side of t.
    const double numeric =
        (spring.sample(100, 7, t + h).displacement - spring.sample(100, 7, t - h).displacement) / (2 * h);
    EXPECT_NEAR(s.velocity, numeric, 1e-3);
}

TEST(CriticalSpringTest, ProgressRisesFromZeroTowardsOne) {
    const auto spring = CriticalSpring::standard();
    EXPECT_EQ(spring.progress(0), 0);
    EXPECT_EQ(spring.progress(-1), 0);
    double previous = 0;
    for (double t : {0.01, 0.05, 0.1, 0.24, 0.5}) {
        EXPECT_GT(spring.progress(t), previous) << t;
        previous = spring.progress(t);
    }
    EXPECT_NEAR(spring.progress(2), 1, 1e-12);
    // A huge time must neither overshoot 1 nor turn into NaN.
    EXPECT_LE(spring.progress(1e9), 1);
}

TEST(CriticalSpringTest, SettleTime) {
    const auto spring = CriticalSpring::standard();
    // No time is needed when the displacement is already within epsilon; an epsilon of zero or
    // less and a NaN displacement also give 0, where no useful time exists.
    EXPECT_EQ(spring.settleTime(0.5, 0.5), 0);
    EXPECT_EQ(spring.settleTime(100, 0), 0);
    EXPECT_EQ(spring.settleTime(100, -1), 0);
    EXPECT_EQ(spring.settleTime(std::nan(""), 0.5), 0);

    // Found for -400 and tested with 400: only the size of the displacement counts.
    const double t = spring.settleTime(-400, 0.5);
    // At the settle time the released spring is within epsilon, just before it is not.
    EXPECT_LE(std::fabs(spring.sample(400, 0, t).displacement), 0.5 + 1e-9);
    EXPECT_GT(std::fabs(spring.sample(400, 0, t * 0.99).displacement), 0.5);
    EXPECT_GT(spring.settleTime(1000, 0.5), t);
    EXPECT_LT(CriticalSpring(0.12).settleTime(400, 0.5), t);
    // A ratio above f(1) needs no doubling step.
    EXPECT_GT(spring.settleTime(0.6, 0.5), 0);
    // Released at rest, the fraction left after time t is f(x) = (1 + x)e^-x with x = omega * t.
    // f(1) is about 0.736 and 0.5 / 0.6 about 0.833, so the answer lies below x = 1.
    EXPECT_LT(spring.settleTime(0.6, 0.5), 1 / spring.omega());
}

TEST(SpringMoveTest, SampleFollowsTheSpringPerAxis) {
    const SpringMove move(Point(0, 100), Point(300, 50), 10.0, Vector{20, -5});
    EXPECT_EQ(move.start, Point(0, 100));
    EXPECT_EQ(move.target, Point(300, 50));
    EXPECT_EQ(move.spring, CriticalSpring::standard());

    // A time before the start of 10 gives the starting state and does not run the spring
    // backwards.
    const auto before = move.sample(9);
    EXPECT_EQ(before.origin, Point(0, 100));
    EXPECT_EQ(before.velocity, (Vector{20, -5}));

    const auto s = move.sample(10.125);
    // Start minus target: 0 - 300 on x, and 100 - 50 = 50 on y. 10.125 - 10 is exact in binary, so
    // 0.125 is the same time the move uses.
    const auto x = move.spring.sample(-300, 20, 0.125);
    const auto y = move.spring.sample(50, -5, 0.125);
    EXPECT_DOUBLE_EQ(s.origin.x, 300 + x.displacement);
    EXPECT_DOUBLE_EQ(s.origin.y, 50 + y.displacement);
    EXPECT_DOUBLE_EQ(s.velocity.dx, x.velocity);
    EXPECT_DOUBLE_EQ(s.velocity.dy, y.velocity);
}

// A new target restarts the move from its sampled state, so neither position nor speed jumps at
// the switch.
TEST(SpringMoveTest, RetargetKeepsPositionAndSpeed) {
    SpringMove move(Point(0, 0), Point(500, 0), 0.0);
    const auto at = move.sample(0.08);
    move.retarget(Point(200, 300), 0.08);
    EXPECT_EQ(move.start, at.origin);
    EXPECT_EQ(move.velocity, at.velocity);
    EXPECT_EQ(move.startTime, 0.08);
    EXPECT_EQ(move.target, Point(200, 300));
    EXPECT_EQ(move.sample(0.08).origin, at.origin);

    SpringMove fresh(Point(1, 2), Point(3, 4), 5.0, Vector{6, 7});
    fresh.retarget(Point(9, 9), 5.0);
    // Retargeting at the very start changes nothing but the target.
    EXPECT_EQ(fresh, SpringMove(Point(1, 2), Point(9, 9), 5.0, Vector{6, 7}));
}

TEST(SpringMoveTest, RestNeedsPositionAndSpeed) {
    const Point target(100, 100);
    // The position is only 0.4 off, within 0.5, but a speed of 16 is too fast to rest; 15 passes
    // in the next line.
    EXPECT_FALSE(SpringMove(Point(100.4, 100), target, 0.0, Vector{16, 0}).isSettled(0, 0.5));
    EXPECT_TRUE(SpringMove(Point(100.4, 100), target, 0.0, Vector{15, 0}).isSettled(0, 0.5));
    EXPECT_FALSE(SpringMove(Point(100, 100.6), target, 0.0).isSettled(0, 0.5));
    // Already on the target, yet still passing through it.
    EXPECT_FALSE(SpringMove(Point(100, 100), target, 0.0, Vector{0, -15.5}).isSettled(0, 0.5));

    const SpringMove far(Point(0, 0), target, 0.0);
    const double settle = far.spring.settleTime(100, 0.5);
    EXPECT_FALSE(far.isSettled(0.05, 0.5));
    EXPECT_TRUE(far.isSettled(settle + 0.05, 0.5));
}

}  // namespace
}  // namespace pellucor
