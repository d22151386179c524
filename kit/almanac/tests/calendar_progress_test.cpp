/*
 * Checks progress through the year, month, week and day, and the dot grid of a year, against dates
 * worked out by hand. Both types take an instant and a calendar, and the calendar's zone, first
 * weekday and system decide the result. The cases therefore concentrate on where days are not 24
 * hours, years not 365 days or months not twelve: clock changes, leap months and the days dropped
 * in 1582.
 */
#include "kit/almanac/calendar_progress.h"

#include <gtest/gtest.h>

#include "kit/almanac/tests/calendar_test_support.h"
#include "kit/almanac/year_dots.h"

namespace pellucor {
namespace {

using almanac_test::at;
using Period = CalendarProgress::Period;

TEST(CalendarProgress, PeriodsOfAnInstant) {
    // The periods come back as year, month, week and day, and the indexes below rely on that
    // order.
    auto calendar = almanac_test::gregorian("UTC", UCAL_MONDAY);
    // Monday 2 June 2025, 06:00.
    const auto all = CalendarProgress::all(at("2025-06-02T06:00:00Z"), *calendar);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "2025");
    // January to May hold 151 days, so 2 June is the 153rd; the running day is counted.
    EXPECT_EQ(all[0].positionText(), "Day 153 of 365");
    EXPECT_EQ(all[1].name, "June");
    // The running day is not counted as left: 30 − 2 = 28.
    EXPECT_EQ(all[1].remainingText(), "28 days left");
    EXPECT_EQ(all[2].positionText(), "Day 1 of 7");
    EXPECT_EQ(all[3].summaryText(), "Today is 25% complete");
    // Six hours are complete, a quarter of the day, and the seventh is running.
    EXPECT_EQ(all[3].positionText(), "Hour 7 of 24");
    // The support calendar starts its week on Sunday by default, which makes the same Monday the
    // second day.
    EXPECT_EQ(CalendarProgress(Period::week, at("2025-06-02T06:00:00Z"), *almanac_test::gregorian()).positionText(),
              "Day 2 of 7");
    EXPECT_EQ(CalendarProgress::periodFromRawValue("week"), Period::week);
    EXPECT_FALSE(CalendarProgress::periodFromRawValue("Week"));
}

TEST(CalendarProgress, TheLastDayCountsHoursThenMinutes) {
    auto calendar = almanac_test::gregorian("UTC");
    auto left = [&](const char* instant) {
        return CalendarProgress(Period::year, at(instant), *calendar).remainingText();
    };
    EXPECT_EQ(left("2024-12-31T12:00:00Z"), "12 hours left");
    // Hours round down, so 90 minutes left reads as one hour.
    EXPECT_EQ(left("2024-12-31T22:30:00Z"), "1 hour left");
    // Under an hour the text turns to minutes, which round up: 59 minutes 59 seconds reads as 60,
    // and 90 seconds further down as 2.
    EXPECT_EQ(left("2024-12-31T23:00:01Z"), "60 minutes left");
    EXPECT_EQ(left("2024-12-31T23:58:30Z"), "2 minutes left");
    EXPECT_EQ(left("2024-12-31T23:59:30Z"), "1 minute left");
    EXPECT_EQ(CalendarProgress(Period::year, at("2024-12-31T12:00:00Z"), *calendar).positionText(), "Day 366 of 366");
}

TEST(CalendarProgress, DaysOf23And25Hours) {
    auto paris = almanac_test::gregorian("Europe/Paris");
    // The clocks skip an hour in the morning, so 23:30 is only 22.5 hours into the day; in October
    // the repeated hour makes it 24.5.
    EXPECT_EQ(CalendarProgress(Period::day, at("2025-03-30T23:30:00+02:00"), *paris).positionText(), "Hour 23 of 23");
    EXPECT_EQ(CalendarProgress(Period::day, at("2025-10-26T23:30:00+01:00"), *paris).positionText(), "Hour 25 of 25");
    // The same instant in another zone is another day.
    EXPECT_NE(CalendarProgress(Period::day, at("2025-03-30T23:30:00+02:00"), *almanac_test::gregorian("Asia/Tokyo")),
              CalendarProgress(Period::day, at("2025-03-30T23:30:00+02:00"), *paris));
    const CalendarProgress almostDone(Period::day, at("2025-06-01T23:59:59Z"), *almanac_test::gregorian());
    // 86399 of 86400 seconds is over 99.99 percent, but the figure rounds down and must not show
    // 100 before the end.
    EXPECT_EQ(almostDone.percent(), 99);
}

TEST(YearDots, GregorianYears) {
    auto calendar = almanac_test::gregorian("UTC", UCAL_MONDAY);
    const YearDots last(at("2025-12-31T12:00:00Z"), *calendar);
    EXPECT_EQ(last.year, "2025");
    EXPECT_EQ(last.today, 365);
    EXPECT_EQ(last.leftText(), "Last day of the year");
    // Even on the last day the year is unfinished, so the percentage stops at 99; the elapsed
    // count leaves out today.
    EXPECT_EQ(last.percent(), 99);
    EXPECT_EQ(last.elapsed(), 364);
    EXPECT_EQ(YearDots(at("2025-12-30T12:00:00Z"), *calendar).leftText(), "1 day left");
    const YearDots first(at("2025-01-01T12:00:00Z"), *calendar);
    EXPECT_EQ(first.percent(), 0);
    EXPECT_EQ(first.leftText(), "364 days left");
    EXPECT_EQ(first.dayText(), "Day 1 of 365");
    std::vector<int> starts;
    for (const auto& month : YearDots(at("2024-06-01T12:00:00Z"), *calendar).months)
        starts.push_back(month.firstDay);
    // In a leap year March begins on day 1 + 31 + 29 = 61, against 60 in 2025 below.
    EXPECT_EQ(starts, (std::vector{1, 32, 61, 92, 122, 153, 183, 214, 245, 275, 306, 336}));
    EXPECT_EQ(first.months.front(), (YearDots::Month{"Jan", "J", 1, 31}));
    EXPECT_EQ(first.months[1].firstDay, 32);
    EXPECT_EQ(first.months[2].firstDay, 60);
}

TEST(YearDots, MonthGridFollowsTheFirstWeekday) {
    // June 2025 begins on a Sunday.
    const YearDots monday(at("2025-06-10T12:00:00Z"), *almanac_test::gregorian("UTC", UCAL_MONDAY));
    // With Monday first, a month that begins on Sunday leaves six empty cells before it; with
    // Sunday first it leaves none.
    EXPECT_EQ(monday.leadingBlanks, 6);
    EXPECT_EQ(monday.weekdays, (std::vector<std::string>{"M", "T", "W", "T", "F", "S", "S"}));
    EXPECT_EQ(monday.monthName, "June");
    EXPECT_EQ(monday.monthDays, 30);
    EXPECT_EQ(monday.monthToday, 10);
    EXPECT_EQ(YearDots(at("2025-06-10T12:00:00Z"), *almanac_test::gregorian("UTC", UCAL_SUNDAY)).leadingBlanks, 0);
}

TEST(YearDots, AThirteenMonthCalendar) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's calendar takes ownership of the time zone passed here, so it is not deleted
    // separately.
    std::unique_ptr<icu::Calendar> hebrew(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"),
                                                                        icu::Locale("en_US@calendar=hebrew"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    // 5784 (autumn 2023 to autumn 2024) is a leap year with Adar I and II.
    const YearDots leap(at("2024-01-15T12:00:00Z"), *hebrew);
    // A fatal check, because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(leap.months.size(), 13u);
    EXPECT_EQ(leap.days, 383);
    // The last month must end on the year's last day, which ties the month list to the day count.
    EXPECT_EQ(leap.months.back().firstDay + leap.months.back().days - 1, 383);
    // The two Adars sit at indexes 5 and 6 and need distinct names.
    EXPECT_NE(leap.months[5].name, leap.months[6].name);
    EXPECT_EQ(leap.year, "5784");
}

// A month's length is counted once ICU knows which month it is: a leap
// month is not the month before it.
TEST(YearDots, MonthsAddUpToTheirYear) {
    struct Case {
        const char* locale;
        const char* zone;
        const char* day;
        int months;
        int days;
    };
    const Case cases[] = {
        {"en_US@calendar=chinese", "Asia/Shanghai", "2023-04-01T12:00:00Z", 13, 384},
        {"en_US@calendar=chinese", "Asia/Shanghai", "2024-06-01T12:00:00Z", 12, 354},
        {"en_US@calendar=hebrew", "Asia/Jerusalem", "2024-01-15T12:00:00Z", 13, 383},
        {"en_US@calendar=gregorian", "Europe/London", "2024-06-01T12:00:00Z", 12, 366},
        // The calendar's change skipped 5 to 14 October.
        {"en_US@calendar=gregorian", "Etc/UTC", "1582-10-15T12:00:00Z", 12, 355},
    };
    for (const Case& each : cases) {
        // Names the locale and date in a failure, since all cases share the same checks.
        SCOPED_TRACE(std::string(each.locale) + " " + each.day);
        auto calendar = platform::TimeZoneFactory::calendar(each.zone, icu::Locale(each.locale));
        ASSERT_NE(calendar, nullptr);
        const YearDots dots(at(each.day), *calendar);
        EXPECT_EQ(dots.days, each.days);
        ASSERT_EQ(static_cast<int>(dots.months.size()), each.months);
        int sum = 0;
        for (const auto& month : dots.months) {
            // Each month must start right after the days summed so far, which catches a gap or
            // overlap that a correct total could hide.
            EXPECT_EQ(month.firstDay, sum + 1) << month.name;
            sum += month.days;
        }
        EXPECT_EQ(sum, each.days);
    }
    // 2023's leap second month ran from 22 March to 19 April: 29 days.
    auto chinese = platform::TimeZoneFactory::calendar("Asia/Shanghai", icu::Locale("en_US@calendar=chinese"));
    const YearDots leap(at("2023-04-01T04:00:00Z"), *chinese);
    // Index 2 is the leap month: it follows the first and the ordinary second.
    EXPECT_EQ(leap.months[2].days, 29);
    EXPECT_EQ(leap.monthDays, 29);
    // 22 to 31 March are ten days, so 1 April is the eleventh.
    EXPECT_EQ(CalendarProgress(Period::month, at("2023-04-01T04:00:00Z"), *chinese).positionText(), "Day 11 of 29");
    auto gregorian = platform::TimeZoneFactory::calendar("Etc/UTC", icu::Locale("en_US@calendar=gregorian"));
    const CalendarProgress changed(Period::year, at("1582-10-15T12:00:00Z"), *gregorian);
    // 273 days to the end of September and four in October come before the 15th, making it day
    // 278; 355 − 278 leaves 77.
    EXPECT_EQ(changed.positionText(), "Day 278 of 355");
    EXPECT_EQ(changed.remainingText(), "77 days left");
    // October 1582 had 21 days, and the 15th was its fifth.
    const CalendarProgress october(Period::month, at("1582-10-15T12:00:00Z"), *gregorian);
    EXPECT_EQ(october.positionText(), "Day 5 of 21");
    EXPECT_EQ(october.remainingText(), "16 days left");
    EXPECT_EQ(october.percent(), 21);  // 4.5 of 21 days
    // The field is the exact time left in seconds, half of today included, while the text above
    // counts only the 16 whole days after it.
    EXPECT_EQ(october.remaining, 16.5 * 86400);
}

}  // namespace
}  // namespace pellucor
