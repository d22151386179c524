/*
 * Checks calendar arithmetic and date formatting against fixed UTC instants, with zone and locale
 * named in each test, so results don't hang on the machine's settings. Each instant is parsed from
 * ISO text, passed with a calendar, and compared with an exact instant, number or string.
 */
#include "platform/calendar/calendar.h"
#include "platform/calendar/date_formats.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

// The parse result is dereferenced unchecked, so the text must be valid ISO 8601.
Date utcDate(const char* text) { return *Date::fromISO8601(text); }

TEST(Calendar, DaysMonthsAndWeeksInTheCalendarsZone) {
    Calendar berlin(Calendar::Identifier::gregorian, "Europe/Berlin", "de_DE");
    const Date noon = utcDate("2026-04-15T10:00:00Z");
    // Berlin is two hours ahead of UTC in April, so its 15 April begins at 22:00Z on the 14th.
    EXPECT_EQ(berlin.startOfDay(noon), utcDate("2026-04-14T22:00:00Z"));
    // Weekdays count from Sunday as 1: Monday is 2 here, and Wednesday is 4 below.
    EXPECT_EQ(berlin.firstWeekday(), 2);
    // The interval ends where the next month starts, at local midnight on 1 May.
    EXPECT_EQ(berlin.interval(CalendarUnit::month, noon),
              (DateInterval{utcDate("2026-03-31T22:00:00Z"), utcDate("2026-04-30T22:00:00Z")}));
    EXPECT_EQ(berlin.interval(CalendarUnit::weekOfYear, noon)->start, utcDate("2026-04-12T22:00:00Z"));
    EXPECT_EQ(berlin.daysInMonth(noon), 30);
    EXPECT_EQ(berlin.weekday(noon), 4);
    EXPECT_FALSE(berlin.isDateInWeekend(noon));
    EXPECT_TRUE(berlin.isDateInWeekend(utcDate("2026-04-18T10:00:00Z")));
    // Across the change to summer time a day is 23 hours.
    EXPECT_EQ(*berlin.adding(CalendarUnit::day, 1, utcDate("2026-03-28T23:00:00Z")) - utcDate("2026-03-28T23:00:00Z"),
              82800.0);
    // February has no 31st, so the day is clamped to the 28th and the local hour stays.
    EXPECT_EQ(berlin.adding(CalendarUnit::month, 1, utcDate("2026-01-31T10:00:00Z")), utcDate("2026-02-28T10:00:00Z"));
}

TEST(Calendar, TheUsersFirstWeekdayAndTheLocalesSymbols) {
    Calendar us(Calendar::Identifier::gregorian, "America/New_York", "en_US");
    EXPECT_EQ(us.firstWeekday(), 1);
    // The optional fourth argument overrides the locale's first weekday.
    EXPECT_EQ(Calendar(Calendar::Identifier::gregorian, "America/New_York", "en_US", 2).firstWeekday(), 2);
    EXPECT_EQ(us.veryShortStandaloneWeekdaySymbols(), (std::vector<std::string>{"S", "M", "T", "W", "T", "F", "S"}));
}

TEST(Calendar, BuddhistDaysFollowTheirOwnMonths) {
    Calendar buddhist(Calendar::Identifier::buddhist, "Asia/Bangkok", "th_TH");
    EXPECT_EQ(buddhist.day(utcDate("2026-04-15T05:00:00Z")), 15);
    Calendar hebrew(Calendar::Identifier::hebrew, "Asia/Jerusalem", "he_IL");
    // The same Gregorian date is 28 Nisan, so the day must come from the Hebrew month.
    EXPECT_EQ(hebrew.day(utcDate("2026-04-15T05:00:00Z")), 28);
}

TEST(DateFormats, TimesRangesDurationsAndNumbersInTheLocale) {
    Calendar us(Calendar::Identifier::gregorian, "America/New_York", "en_US");
    EXPECT_EQ(DateFormats::shortTime(utcDate("2026-04-15T14:30:00Z"), us), "10:30\u202fAM");
    // Both times are in the morning, so AM is written once; thin spaces surround the dash.
    EXPECT_EQ(DateFormats::timeRange(utcDate("2026-04-15T14:00:00Z"), utcDate("2026-04-15T14:30:00Z"), us),
              "10:00\u2009\u2013\u200910:30\u202fAM");
    EXPECT_EQ(DateFormats::weekdayName(utcDate("2026-04-15T14:00:00Z"), us), "Wednesday");
    EXPECT_EQ(DateFormats::duration(25, "en_US"), "25 min");
    EXPECT_EQ(DateFormats::duration(60, "en_US"), "1 hr");
    EXPECT_EQ(DateFormats::duration(90, "en_US"), "1 hr, 30 min");
    // A negative duration is shown as zero minutes.
    EXPECT_EQ(DateFormats::duration(-5, "en_US"), "0 min");
    EXPECT_EQ(DateFormats::groupedInteger(1234, "en_US"), "1,234");
    EXPECT_EQ(DateFormats::groupedInteger(1234, "de_DE"), "1.234");
    Calendar berlin(Calendar::Identifier::gregorian, "Europe/Berlin", "de_DE");
    EXPECT_EQ(DateFormats::shortTime(utcDate("2026-04-15T14:30:00Z"), berlin), "16:30");
}

}  // namespace
}  // namespace pellucor::platform
