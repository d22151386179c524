/*
 * Checks breathing patterns, the sessions built from them and the moment a session shows at a
 * given instant. The expectations fix how minutes become whole breaths, how the first and last
 * breath differ from those between, and when the next change of step falls. All instants are
 * offsets from one fixed start, so nothing depends on the clock.
 */
#include "kit/almanac/breathing_session.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

using Kind = BreathingStep::Kind;
const platform::Date start(800000000);

TEST(BreathingPattern, TablesAndTexts) {
    EXPECT_EQ(BreathingPatterns::rhythm(BreathingPattern::relax), "4\u00B77\u00B78");
    EXPECT_EQ(BreathingPatterns::summary(BreathingPattern::box), "In for 4, hold for 4, out for 4, hold for 4");
    // Box names its two holds, while calm, which has none, must not mention holding at all.
    EXPECT_EQ(BreathingPatterns::summary(BreathingPattern::calm), "In for 5, out for 5");
    EXPECT_EQ(BreathingPatterns::cycle(BreathingPattern::relax), 19);
    EXPECT_EQ(BreathingPatterns::fromRawValue("calm"), BreathingPattern::calm);
    // Raw names are matched with their case, so a capital letter finds nothing.
    EXPECT_FALSE(BreathingPatterns::fromRawValue("Box"));
    EXPECT_EQ(BreathingPatterns::title(BreathingPattern::relax), "Relax");
}

TEST(BreathingSession, BreathsAndDurationsForTheOfferedLengths) {
    struct Case {
        BreathingPattern pattern;
        int minutes;
        std::int64_t breaths;
        double duration;
    };
    // Breaths are the nearest whole number of cycles, and the last box breath loses its closing
    // hold: 180 / 16 is 11.25, so 11 breaths last 11 × 16 − 4 = 172 seconds. Zero or negative
    // minutes still give one breath.
    const Case cases[] = {
        {BreathingPattern::box, 1, 4, 60},    {BreathingPattern::box, 3, 11, 172},
        {BreathingPattern::box, 5, 19, 300},  {BreathingPattern::relax, 1, 3, 57},
        {BreathingPattern::relax, 3, 9, 171}, {BreathingPattern::relax, 5, 16, 304},
        {BreathingPattern::calm, 1, 6, 60},   {BreathingPattern::calm, 3, 18, 180},
        {BreathingPattern::calm, 5, 30, 300}, {BreathingPattern::calm, 0, 1, 10},
        {BreathingPattern::box, -4, 1, 12},
    };
    for (const auto& each : cases) {
        BreathingSession session(start, each.pattern, each.minutes);
        EXPECT_EQ(session.breaths, each.breaths) << each.minutes;
        EXPECT_EQ(session.duration(), each.duration) << each.minutes;
    }
}

TEST(BreathingMoment, StartEndAndIdle) {
    BreathingSession box(start, BreathingPattern::box, 1);
    BreathingMoment first(box, start);
    EXPECT_EQ(first.step, Kind::inhale);
    // The first breath sets out from the resting size, not from empty as later ones do.
    EXPECT_EQ(first.fullness, 0.45);
    EXPECT_EQ(first.count, 4);
    EXPECT_EQ(first.left, 1);
    EXPECT_EQ(first.secondsLeft, 60);
    EXPECT_EQ(BreathingMoment(box, start + 1).count, 3);
    // The last exhale returns to the resting size just before the end.
    BreathingMoment last(box, start + 59.999);
    EXPECT_EQ(last.step, Kind::exhale);
    EXPECT_NEAR(last.fullness, 0.45, 1e-6);
    // No session, an instant before the start, the end itself and any time after must all equal
    // the default moment; the end is therefore exclusive.
    for (auto idle : {BreathingMoment(std::nullopt, start), BreathingMoment(box, start - 1),
                      BreathingMoment(box, box.end()), BreathingMoment(box, box.end() + 100)}) {
        EXPECT_EQ(idle, BreathingMoment());
        EXPECT_EQ(idle.caption(), "Breathe");
        EXPECT_EQ(idle.instruction(), "Breathe");
    }
    // Box steps last four seconds each: 5 falls in the hold from 4 to 8, and 9 in the exhale from
    // 8 to 12.
    EXPECT_EQ(BreathingMoment(box, start + 5).instruction(), "Hold");
    EXPECT_EQ(BreathingMoment(box, start + 9).caption(), "Out");
}

TEST(BreathingMoment, LaterBreathsRunFromEmptyToFullAndBack) {
    BreathingSession relax(start, BreathingPattern::relax, 1);
    // A relax cycle is 19 seconds, so this is the end of the first of three breaths, which empties
    // fully because another follows.
    EXPECT_NEAR(BreathingMoment(relax, start + 18.9999).fullness, 0, 1e-6);
    EXPECT_EQ(BreathingMoment(relax, start + 19).fullness, 0);
    // With a single breath the first and the last are the same, so it both leaves and returns to
    // the resting size.
    BreathingSession one(start, BreathingPattern::calm, 0);
    EXPECT_EQ(BreathingMoment(one, start).fullness, 0.45);
    EXPECT_NEAR(BreathingMoment(one, start + 9.9999).fullness, 0.45, 1e-6);
}

TEST(BreathingSession, NextChange) {
    BreathingSession box(start, BreathingPattern::box, 1);
    // Before the start the answer is still the first change.
    EXPECT_EQ(box.nextChange(-3), 4);
    EXPECT_EQ(box.nextChange(3.5), 4);
    // Half a millisecond before the change at 4 the answer is already 8, yet the same distance
    // before the breath ends at 16 it is still 16.
    EXPECT_EQ(box.nextChange(3.9995), 8);
    EXPECT_EQ(box.nextChange(4), 8);
    EXPECT_EQ(box.nextChange(15.9995), 16);
    EXPECT_EQ(box.nextChange(59), 60);
    // Past the end the answer stays at the session's length.
    EXPECT_EQ(box.nextChange(500), 60);
}

}  // namespace
}  // namespace pellucor
