/*
 * Checks how AIUsageTokenUse turns token counts keyed by minute into a 300-minute window, a week's
 * sum and seven day sums. The tests install a FixedCalendar first, since the week's start and the
 * day indexes follow the installed time zone. They then pass a map to fromMinutes with a week
 * start and a moment that stands for now, and compare fields of the result. The ageing test
 * instead constructs values directly and asks current for them at a later moment.
 */
#include <gtest/gtest.h>

#include "kit/usage/model/ai_usage_token_use.h"
#include "usage_test_calendar.h"

namespace pellucor::kit {
namespace {

using platform::Date;

// Sunday 2025-12-28 00:00 UTC starts the week of Thursday 2026-01-01.
const Date weekStart = Date::fromUnixTime(1766880000);
const std::int64_t weekMinute = 1766880000 / 60;
// A moment after every minute of that week.
const Date weekEnd = weekStart + 7 * 86400.0;

Date minuteDate(std::int64_t minute) { return Date::fromUnixTime(static_cast<double>(minute) * 60); }

// Zero and negative counts must leave no trace: they open no window and set no last use, so both
// maps equal an empty use that still carries the week's start.
TEST(AIUsageTokenUseTest, EmptyAndNonPositiveMapsGiveNothing) {
    testing::FixedCalendar calendar;
    for (const AIUsageMinutes& minutes : {AIUsageMinutes{}, AIUsageMinutes{{weekMinute, 0}, {weekMinute + 5, -3}}}) {
        const auto use = AIUsageTokenUse::fromMinutes(minutes, weekStart, weekEnd);
        EXPECT_EQ(use, AIUsageTokenUse({}, 0, weekStart, 0, {}, {}));
    }
}

// A window lasts 300 minutes from the minute that opened it, whatever is used inside it. Offsets
// 0, 200 and 400 show this: the window opened at 0 has ended by 300, so 400 opens a new one with a
// count of 1, although 200 lies less than 300 minutes before it.
TEST(AIUsageTokenUseTest, WindowsDoNotSlide) {
    testing::FixedCalendar calendar;
    struct Case {
        // Minutes after 01:00 on Sunday, in ascending order because the lastUsed check takes the
        // last one. Each gets a count of 1, so the week's sum equals the number of offsets.
        std::vector<std::int64_t> offsets;
        std::int64_t windowOffset;
        std::int64_t window;
    };
    const Case cases[] = {
        {{0, 299}, 0, 2},
        {{0, 300}, 300, 1},
        {{0, 200, 400}, 400, 1},
    };
    for (const auto& test : cases) {
        AIUsageMinutes minutes;
        for (const auto offset : test.offsets)
            minutes[weekMinute + 60 + offset] = 1;
        const auto use = AIUsageTokenUse::fromMinutes(minutes, weekStart, weekEnd);
        EXPECT_EQ(use.windowStart, minuteDate(weekMinute + 60 + test.windowOffset));
        EXPECT_EQ(use.window, test.window);
        EXPECT_EQ(use.week, static_cast<std::int64_t>(test.offsets.size()));
        EXPECT_EQ(use.lastUsed, minuteDate(weekMinute + 60 + test.offsets.back()));
    }
}

TEST(AIUsageTokenUseTest, MinutesBeforeTheWeekCountOnlyInTheWindow) {
    testing::FixedCalendar calendar;
    // The two minutes lie 160 apart, so one window holds both and sums to 12, while the week and
    // its days take only the 7.
    const auto use = AIUsageTokenUse::fromMinutes({{weekMinute - 60, 5}, {weekMinute + 100, 7}}, weekStart, weekEnd);
    EXPECT_EQ(use.windowStart, minuteDate(weekMinute - 60));
    EXPECT_EQ(use.window, 12);
    EXPECT_EQ(use.week, 7);
    EXPECT_EQ(use.days, (std::vector<std::int64_t>{7, 0, 0, 0, 0, 0, 0}));
    const auto later =
        AIUsageTokenUse::fromMinutes({{weekMinute + 1441, 3}, {weekMinute + 6 * 1440 + 5, 4}}, weekStart, weekEnd);
    EXPECT_EQ(later.days, (std::vector<std::int64_t>{0, 3, 0, 0, 0, 0, 4}));
}

TEST(AIUsageTokenUseTest, LongDayOfTheChangeFromSummerTime) {
    // New York leaves summer time on Sunday 2025-11-02: that day has 25 hours.
    testing::FixedCalendar calendar("America/New_York");
    const Date start = AIUsageTokenUse::startOfWeek(Date::fromUnixTime(1762128000));  // 2025-11-03 00:00 UTC
    EXPECT_EQ(start, Date::fromUnixTime(1762056000));                                 // 2025-11-02 04:00 UTC
    // 23:30 EST on 2 November is 04:30 UTC on the 3rd.
    const auto use = AIUsageTokenUse::fromMinutes({{1762144200 / 60, 9}}, start, start + 7 * 86400.0);
    // The minute comes 88200 s, or 24.5 hours, after the start. Dividing by 86400 would give day
    // 1, but by the calendar it is still day 0.
    EXPECT_EQ(use.days[0], 9);
    EXPECT_EQ(AIUsageTokenUse::dayIndex(Date::fromUnixTime(1762144200), start), 0);
}

TEST(AIUsageTokenUseTest, DaysAfterAWeekStartWithoutMidnightAreCalendarDays) {
    // Santiago's summer time begins at 00:00 on Sunday 2035-09-02: that day starts at 01:00 (04:00 UTC).
    testing::FixedCalendar calendar("America/Santiago");
    const Date now = Date::fromUnixTime(2072534400);  // Tuesday 2035-09-04 16:00 UTC
    const Date start = AIUsageTokenUse::startOfWeek(now);
    EXPECT_EQ(start, Date::fromUnixTime(2072318400));  // 2035-09-02 04:00 UTC
    // 12:00 on Tuesday, and 00:30 on Monday (the hour Sunday's start skipped).
    const auto use = AIUsageTokenUse::fromMinutes({{2072530800 / 60, 1234}, {2072403000 / 60, 5}}, start, now);
    // The Monday minute comes 84600 s, or 23.5 hours, after the week's start, so counting spans of
    // 86400 s would put its 5 tokens in day 0.
    EXPECT_EQ(use.days, (std::vector<std::int64_t>{0, 5, 1234, 0, 0, 0, 0}));
    EXPECT_EQ(use.tokens(now), 1234);
    EXPECT_EQ(AIUsageTokenUse::dayIndex(start, start), 0);
    EXPECT_EQ(AIUsageTokenUse::dayIndex(Date::fromUnixTime(2072403000), start), 1);
}

TEST(AIUsageTokenUseTest, MinutesAheadOfNowWaitForTheirTime) {
    testing::FixedCalendar calendar;
    // Tuesday 12:00 of the week.
    const std::int64_t nowMinute = weekMinute + 2 * 1440 + 720;
    // The 20 seconds place now inside nowMinute, so nowMinute + 1 begins 40 seconds ahead.
    const Date now = minuteDate(nowMinute) + 20;
    const std::int64_t lastMinute = 253402300740 / 60;  // 9999-12-31 23:59 UTC
    struct Case {
        const char* shape;
        AIUsageMinutes minutes;
        std::int64_t window, week;
        // nextHeld is the earliest minute with a positive count that was held back as too far
        // ahead: the last case passes over the zero at + 60 and expects + 61.
        std::optional<Date> windowStart, lastUsed, nextHeld;
    };
    const Case cases[] = {
        {"an hour, two days and eight thousand years ahead",
         {{nowMinute - 30, 10}, {nowMinute + 60, 100}, {nowMinute + 2 * 1440, 1000}, {lastMinute, 10000}},
         10,
         10,
         minuteDate(nowMinute - 30),
         minuteDate(nowMinute - 30),
         minuteDate(nowMinute + 60)},
        // Within the skew a minute counts, and is used now, not ahead.
        {"a minute ahead",
         {{nowMinute - 30, 10}, {nowMinute + 1, 5}},
         15,
         15,
         minuteDate(nowMinute - 30),
         now,
         std::nullopt},
        {"only a minute ahead", {{nowMinute + 1, 5}}, 5, 5, now, now, std::nullopt},
        {"only ahead",
         {{nowMinute + 60, 0}, {nowMinute + 61, 5}},
         0,
         0,
         std::nullopt,
         std::nullopt,
         minuteDate(nowMinute + 61)},
    };
    for (const auto& test : cases) {
        const auto use = AIUsageTokenUse::fromMinutes(test.minutes, weekStart, now);
        EXPECT_EQ(use.window, test.window) << test.shape;
        EXPECT_EQ(use.week, test.week) << test.shape;
        EXPECT_EQ(use.days[2], test.week) << test.shape;
        EXPECT_EQ(use.windowStart, test.windowStart) << test.shape;
        EXPECT_EQ(use.lastUsed, test.lastUsed) << test.shape;
        EXPECT_EQ(use.nextHeld, test.nextHeld) << test.shape;
    }
}

// Sums are held at INT64_MAX, as signed overflow would be undefined. They must not be cut early
// either: most - 5 plus 5 reaches the top exactly, and plus 4 gives most - 1.
TEST(AIUsageTokenUseTest, SumsStopAtTheLargestValue) {
    testing::FixedCalendar calendar;
    constexpr std::int64_t most = INT64_MAX;
    struct Case {
        AIUsageMinutes minutes;
        std::int64_t window, week, firstDay;
    };
    const Case cases[] = {
        {{{weekMinute + 1, most}, {weekMinute + 2, most}}, most, most, most},
        {{{weekMinute + 1, most - 5}, {weekMinute + 2, 5}}, most, most, most},
        {{{weekMinute + 1, most - 5}, {weekMinute + 2, 4}}, most - 1, most - 1, most - 1},
        // One minute at the top in the window, another on the next day.
        {{{weekMinute + 1, 7}, {weekMinute + 2, most}, {weekMinute + 1441, most}}, most, most, most},
    };
    for (const auto& test : cases) {
        const auto use = AIUsageTokenUse::fromMinutes(test.minutes, weekStart, weekEnd);
        EXPECT_EQ(use.window, test.window);
        EXPECT_EQ(use.week, test.week);
        EXPECT_EQ(use.days[0], test.firstDay);
    }
    EXPECT_EQ(aiUsageSaturatingAdd(most, 1), most);
    EXPECT_EQ(aiUsageSaturatingAdd(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(aiUsageSaturatingAdd(most, INT64_MIN), -1);
}

TEST(AIUsageTokenUseTest, AgeingDropsEndedWindowsAndPastWeeks) {
    testing::FixedCalendar calendar;
    const Date windowStart = weekStart + 3600;
    const AIUsageTokenUse use(windowStart, 10, weekStart, 30, {30}, windowStart);
    // The window's end is exclusive: at 17999 s its 10 tokens still stand, at 18000 s (300
    // minutes) it is gone.
    EXPECT_EQ(use.current(windowStart + 17999).window, 10);
    EXPECT_FALSE(use.current(windowStart + 18000).windowStart);
    // Two days later is still this week's start moved by no more than 172800 s.
    const AIUsageTokenUse early({}, 0, weekStart - 172800, 30, {30}, {});
    EXPECT_EQ(early.current(weekStart + 10).week, 30);
    // A full week later the sum is cleared and the week's start moves on by seven days, but the
    // last use is kept.
    const auto aged = use.current(weekStart + 7 * 86400 + 10);
    EXPECT_EQ(aged.week, 0);
    EXPECT_EQ(aged.weekStart, weekStart + 7 * 86400);
    EXPECT_EQ(aged.lastUsed, windowStart);
}

TEST(AIUsageTokenUseTest, DayIndexAndHorizon) {
    testing::FixedCalendar calendar;
    EXPECT_EQ(AIUsageTokenUse::dayIndex(weekStart + 100, weekStart), 0);
    EXPECT_EQ(AIUsageTokenUse::dayIndex(weekStart + 6 * 86400 + 5, weekStart), 6);
    EXPECT_FALSE(AIUsageTokenUse::dayIndex(weekStart + 7 * 86400, weekStart));
    EXPECT_FALSE(AIUsageTokenUse::dayIndex(weekStart - 1, weekStart));
    const Date sundayMorning = weekStart + 6 * 3600;
    // On Sunday at 06:00 the horizon is a day back, on Saturday, before the week began. On
    // Thursday a day back is still inside the week, so the week's start is the horizon.
    EXPECT_EQ(AIUsageTokenUse::countingHorizon(sundayMorning), sundayMorning.unixTime() - 86400);
    EXPECT_EQ(AIUsageTokenUse::countingHorizon(weekStart + 4 * 86400 + 5), weekStart.unixTime());
}

}  // namespace
}  // namespace pellucor::kit
