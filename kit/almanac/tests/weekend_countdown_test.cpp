/*
 * Pins the phases, progress, transitions and remaining time of WeekendCountdown to fixed instants.
 * Each instant carries its own UTC offset while the calendar sets the zone, so day boundaries are
 * tested as local midnights. Phases are compared whole, which checks the bounds of a stretch as
 * well as its kind.
 */
#include "kit/almanac/weekend_countdown.h"

#include <gtest/gtest.h>

#include "kit/almanac/tests/calendar_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;
using Weekdays = WeekendCountdown::Weekdays;
using Weekend = WeekendCountdown::Weekend;

// 2025-06-11 is a Wednesday.
TEST(WeekendCountdown, StandardWeekend) {
    auto calendar = almanac_test::gregorian("Europe/Berlin");
    const WeekendCountdown standard(WeekendCountdown::standardDays);
    const Weekdays midweek{at("2025-06-09T00:00:00+02:00"),
                           {at("2025-06-14T00:00:00+02:00"), at("2025-06-16T00:00:00+02:00")}};
    EXPECT_EQ(standard.phase(at("2025-06-11T12:00:00+02:00"), *calendar), WeekendCountdown::Phase(midweek));
    // The working stretch runs 120 hours, Monday 00:00 to Saturday 00:00; Wednesday noon is 60
    // hours in, so 60 / 120 = 0.5.
    EXPECT_EQ(standard.progress(at("2025-06-11T12:00:00+02:00"), *calendar), 0.5);
    const Weekend weekend{{at("2025-06-14T00:00:00+02:00"), at("2025-06-16T00:00:00+02:00")}};
    EXPECT_EQ(standard.phase(at("2025-06-14T10:00:00+02:00"), *calendar), WeekendCountdown::Phase(weekend));
    EXPECT_EQ(standard.phase(at("2025-06-15T23:59:00+02:00"), *calendar), WeekendCountdown::Phase(weekend));
    EXPECT_FALSE(standard.progress(at("2025-06-14T10:00:00+02:00"), *calendar));
    // A weekend's end is exclusive: Monday 00:00 already belongs to the next working stretch, with
    // nothing of it elapsed.
    EXPECT_EQ(standard.progress(at("2025-06-16T00:00:00+02:00"), *calendar), 0);
    EXPECT_EQ(standard.transitions(at("2025-06-11T12:00:00+02:00"), 3, *calendar),
              (std::vector{at("2025-06-14T00:00:00+02:00"), at("2025-06-16T00:00:00+02:00"),
                           at("2025-06-21T00:00:00+02:00")}));
}

TEST(WeekendCountdown, OtherWeekends) {
    auto calendar = almanac_test::gregorian("UTC");
    const auto thursday = WeekendCountdown({6, 7}).phase(at("2025-06-12T09:00:00Z"), *calendar);
    EXPECT_EQ(std::get<Weekdays>(thursday).next,
              (DateInterval{at("2025-06-13T00:00:00Z"), at("2025-06-15T00:00:00Z")}));
    // Sunday and Wednesday are the days off here. Sunday 8 June bounds Tuesday's stretch from
    // behind, and the next weekend is the single Wednesday.
    const auto tuesday = WeekendCountdown({1, 4}).phase(at("2025-06-10T09:00:00Z"), *calendar);
    EXPECT_EQ(tuesday, WeekendCountdown::Phase(Weekdays{at("2025-06-09T00:00:00Z"),
                                                        {at("2025-06-11T00:00:00Z"), at("2025-06-12T00:00:00Z")}}));
    // The last set holds just numbers outside 1 to 7, which the constructor drops, so it must
    // behave like the empty one.
    for (const auto& days : {std::set<int>{1, 2, 3, 4, 5, 6, 7}, std::set<int>{}, std::set<int>{0, 8, -1}}) {
        const WeekendCountdown countdown(days);
        const auto phase = countdown.phase(at("2025-06-10T09:00:00Z"), *calendar);
        EXPECT_TRUE(days.size() == 7 ? std::holds_alternative<WeekendCountdown::Always>(phase)
                                     : std::holds_alternative<WeekendCountdown::Never>(phase));
        EXPECT_FALSE(countdown.progress(at("2025-06-10T09:00:00Z"), *calendar));
        EXPECT_TRUE(countdown.transitions(at("2025-06-10T09:00:00Z"), 3, *calendar).empty());
    }
}

TEST(WeekendCountdown, AcrossDaylightSavingAndTheCountdown) {
    auto calendar = almanac_test::gregorian("Europe/Berlin");
    const WeekendCountdown standard(WeekendCountdown::standardDays);
    const auto weekend = std::get<Weekend>(standard.phase(at("2025-03-29T12:00:00+01:00"), *calendar));
    // Berlin's clocks go forward on Sunday 30 March 2025, so that day has 23 hours and the weekend
    // 24 + 23 = 47.
    EXPECT_EQ(weekend.interval.end - weekend.interval.start, 47 * 3600.0);
    const auto utc = almanac_test::gregorian("UTC");
    EXPECT_EQ(WeekendCountdown::countdown(at("2025-06-11T12:00:00Z"), at("2025-06-14T00:00:00Z"), *utc),
              (WeekendCountdown::Countdown{2, 12, 0}));
    // These instants are 59 seconds apart: whole elapsed minutes count, not the change from 10:00
    // to 10:01.
    EXPECT_EQ(WeekendCountdown::countdown(at("2025-06-11T10:00:30Z"), at("2025-06-11T10:01:29Z"), *utc),
              (WeekendCountdown::Countdown{}));
    EXPECT_EQ(WeekendCountdown::countdown(at("2025-06-14T00:00:00Z"), at("2025-06-11T12:00:00Z"), *utc),
              (WeekendCountdown::Countdown{}));
}

}  // namespace
}  // namespace pellucor
