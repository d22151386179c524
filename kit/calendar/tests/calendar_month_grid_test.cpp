/*
 * Checks how CalendarMonthGrid lays a month out in weeks, and what it derives from that: day keys,
 * neighbouring months, week strips, days with events, colours per day and the interval to read.
 * The helpers keep the cases short: one makes instants in 2026, one a New York calendar with a
 * chosen first weekday, and one reduces a grid to its blanks and rows. The tests share no state.
 * Expected values rest on real weekdays and UTC offsets, so a changed date needs both worked out
 * again.
 */
#include "kit/calendar/calendar_month_grid.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Calendar;
using platform::Date;

// New York: five hours behind UTC in winter, four in summer.
Date monthAt(const std::string& local, const char* offset = "-04:00") {
    // "04-15T12:00" becomes "2026-04-15T12:00:00-04:00". A winter midnight must be given "-05:00",
    // while a February noon read with the default offset is 11:00 in New York and still falls on
    // the same day.
    return *Date::fromISO8601("2026-" + local + ":00" + offset);
}

// Weekdays count from 1 for Sunday, so 2 starts the week on Monday.
Calendar gregorian(int firstWeekday) {
    return Calendar(Calendar::Identifier::gregorian, "America/New_York", "en_US", firstWeekday);
}

struct Shape {
    size_t leading = 0;
    size_t trailing = 0;
    size_t rows = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
};

// Each count stops at the first filled cell from its end, so only the blanks around the month are
// counted. The grid must have at least one row, since the first and last are read directly.
Shape shapeOf(const CalendarMonthGrid& grid) {
    Shape shape{0, 0, grid.weeks.size()};
    for (const auto& cell : grid.weeks.front()) {
        if (cell) break;
        ++shape.leading;
    }
    for (auto cell = grid.weeks.back().rbegin(); cell != grid.weeks.back().rend() && !*cell; ++cell)
        ++shape.trailing;
    return shape;
}

TEST(CalendarMonthGrid, MonthsLaidOutInWeeks) {
    struct Case {
        const char* date;
        int firstWeekday;
        Shape shape;
    };
    // February 2026 starts on a Sunday, so its 28 days fill four rows when Sunday comes first.
    // With Monday first, 6 + 28 + 1 = 35 cells make five rows. August starts on a Saturday, and 6
    // + 31 + 5 = 42 cells need six.
    const Case cases[] = {{"02-10T12:00", 1, {0, 0, 4}},
                          {"02-10T12:00", 2, {6, 1, 5}},
                          {"08-10T12:00", 1, {6, 5, 6}},
                          {"04-15T12:00", 2, {2, 3, 5}}};
    for (const auto& [date, first, shape] : cases) {
        CalendarMonthGrid grid(monthAt(date), gregorian(first));
        EXPECT_EQ(shapeOf(grid), shape) << date << " " << first;
        for (const auto& row : grid.weeks)
            EXPECT_EQ(row.size(), 7u);
    }
    CalendarMonthGrid april(monthAt("04-15T12:00"), gregorian(2));
    EXPECT_EQ(april.month, monthAt("04-01T00:00"));
    EXPECT_EQ(april.weekdays, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(april.weekdaySymbols(gregorian(2)), (std::vector<std::string>{"M", "T", "W", "T", "F", "S", "S"}));
    const auto days = april.days();
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(days[3], (CalendarMonthGrid::Day{monthAt("04-04T00:00"), "2026-04-04", 4, true}));
    EXPECT_TRUE(april.contains("2026-04-30"));
    // April's last row ends in blanks, not in days of May, so the next day's key is outside the
    // grid.
    EXPECT_FALSE(april.contains("2026-05-01"));
    EXPECT_EQ(CalendarMonthGrid(monthAt("04-15T12:00"), gregorian(1)).weekdays,
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

// October 1582 goes from the 4th to the 15th: 21 days, none of November.
TEST(CalendarMonthGrid, AMonthThatLostDaysHoldsOnlyItsOwn) {
    const Calendar utc(Calendar::Identifier::gregorian, "UTC", "en_US", 1);
    CalendarMonthGrid october(*Date::fromISO8601("1582-10-20T12:00:00Z"), utc);
    const auto days = october.days();
    ASSERT_EQ(days.size(), 21u);
    EXPECT_EQ(days[3].key, "1582-10-04");
    EXPECT_EQ(days[4].key, "1582-10-15");
    EXPECT_EQ(days.back().key, "1582-10-31");
    // Thursday the 4th is followed by Friday the 15th, so the weekdays run on and the lost days
    // leave no blanks. The 1st was a Monday: 1 + 21 + 6 = 28 cells, four rows.
    EXPECT_EQ(shapeOf(october), (Shape{1, 6, 4}));
}

TEST(CalendarMonthGrid, BuddhistMonthsKeepGregorianKeys) {
    const Calendar buddhist(Calendar::Identifier::buddhist, "Asia/Bangkok", "th_TH");
    CalendarMonthGrid grid(*Date::fromISO8601("2026-04-15T05:00:00Z"), buddhist);
    const auto days = grid.days();
    ASSERT_EQ(days.size(), 30u);
    // The Buddhist year here is 2569, but the key keeps the Gregorian 2026.
    EXPECT_EQ(days.front().key, "2026-04-01");
    EXPECT_EQ(days.front().number, 1);
    // Bangkok is seven hours ahead of UTC, so its 1 April begins at 17:00 UTC on 31 March.
    EXPECT_EQ(days.front().date, *Date::fromISO8601("2026-03-31T17:00:00Z"));
    // The Hebrew month of that day starts in another Gregorian month.
    const Calendar hebrew(Calendar::Identifier::hebrew, "Asia/Jerusalem", "he_IL");
    CalendarMonthGrid hebrewGrid(*Date::fromISO8601("2026-04-15T05:00:00Z"), hebrew);
    EXPECT_EQ(hebrewGrid.days().front().key, "2026-03-19");
    // Numbers follow the Hebrew month while keys stay Gregorian: day 28 is 27 days after 19 March,
    // which is 15 April.
    EXPECT_EQ(hebrewGrid.days()[27].number, 28);
    EXPECT_EQ(hebrewGrid.days()[27].key, "2026-04-15");
}

TEST(CalendarMonthGrid, NavigationAndWeekStrips) {
    const auto calendar = gregorian(2);
    CalendarMonthGrid january(monthAt("01-20T12:00", "-05:00"), calendar);
    EXPECT_EQ(january.shifted(0, calendar), january);
    EXPECT_EQ(january.shifted(-1, calendar).month, *Date::fromISO8601("2025-12-01T00:00:00-05:00"));
    EXPECT_TRUE(CalendarMonthGrid::months(monthAt("04-15T12:00"), 0, calendar).empty());
    EXPECT_TRUE(CalendarMonthGrid::months(monthAt("04-15T12:00"), -3, calendar).empty());
    // Starting from the 31st matters: February has no such day, yet the third month must still be
    // March.
    auto three = CalendarMonthGrid::months(monthAt("01-31T12:00", "-05:00"), 3, calendar);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].month, monthAt("03-01T00:00", "-05:00"));

    // 1 April is a Wednesday. A week strip, unlike a grid row, is filled with days of the
    // neighbouring month.
    auto week = CalendarMonthGrid::week(monthAt("04-01T12:00"), calendar);
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week[0].key, "2026-03-30");
    EXPECT_EQ(week[0].number, 30);
    EXPECT_EQ(week[6].key, "2026-04-05");
}

AgendaEvent monthEvent(std::string id, const std::string& start, const std::string& end, std::string calendar = "Work",
                       std::optional<AgendaColor> color = AgendaColor{1, 0, 0}, bool allDay = false) {
    AgendaEvent out;
    out.id = out.title = std::move(id);
    out.start = monthAt(start);
    out.end = monthAt(end);
    out.calendarTitle = std::move(calendar);
    out.calendarColor = color;
    out.isAllDay = allDay;
    return out;
}

TEST(CalendarMonthGrid, DaysWithEvents) {
    const auto calendar = gregorian(2);
    CalendarMonthGrid april(monthAt("04-15T12:00"), calendar);
    EXPECT_TRUE(april.eventDayKeys({}, calendar).empty());
    // An event's end is exclusive: one that stops at midnight does not mark the day then
    // beginning, while one of zero length still marks the day it starts on.
    EXPECT_EQ(april.eventDayKeys({monthEvent("night", "04-10T23:00", "04-11T01:00"),
                                  monthEvent("toMidnight", "04-13T22:00", "04-14T00:00"),
                                  monthEvent("zero", "04-20T00:00", "04-20T00:00")},
                                 calendar),
              (std::set<std::string>{"2026-04-10", "2026-04-11", "2026-04-13", "2026-04-20"}));
}

TEST(CalendarMonthGrid, CalendarColoursPerDay) {
    const auto calendar = gregorian(2);
    const auto days = CalendarMonthGrid::week(monthAt("04-15T12:00"), calendar);
    const AgendaColor red{1, 0, 0}, blue{0, 0, 1};
    const std::vector<AgendaEvent> events = {
        monthEvent("a", "04-15T09:00", "04-15T10:00", "Work", red),
        monthEvent("b", "04-15T11:00", "04-15T12:00", "Work", red),
        monthEvent("c", "04-15T13:00", "04-15T14:00", "Work", blue),
        monthEvent("d", "04-15T15:00", "04-15T16:00", "Plain", std::nullopt),
        monthEvent("e", "04-15T16:00", "04-15T17:00", "Plain", std::nullopt),
        monthEvent("holiday", "04-16T00:00", "04-17T00:00", "Holidays", AgendaColor{0, 1, 0}, true),
        monthEvent("f", "04-16T08:00", "04-16T09:00", "Work", red),
        monthEvent("g", "04-16T09:00", "04-16T10:00", "Home", blue),
    };
    auto colors = CalendarMonthGrid::dayColors(days, events, 5, calendar);
    // Five events give three entries: a repeated colour counts once, even across events, and the
    // two without a colour share one empty entry. "Work" appears with red and blue, so the colour
    // decides and not the calendar's title.
    EXPECT_EQ(colors["2026-04-15"], (std::vector<std::optional<AgendaColor>>{red, blue, std::nullopt}));
    auto two = CalendarMonthGrid::dayColors(days, events, 2, calendar);
    // The 16th has green, red and blue; the limit of two keeps the first two in event order.
    EXPECT_EQ(two["2026-04-16"], (std::vector<std::optional<AgendaColor>>{AgendaColor{0, 1, 0}, red}));
    // A day without events gets no entry at all, rather than an empty list.
    EXPECT_EQ(two.count("2026-04-14"), 0u);
    EXPECT_TRUE(CalendarMonthGrid::dayColors(days, events, 0, calendar).empty());
    EXPECT_TRUE(CalendarMonthGrid::dayColors(days, {}, 3, calendar).empty());
}

TEST(CalendarMonthGrid, TheReadIntervalCoversTheWeekOfTheDate) {
    const auto calendar = gregorian(2);
    EXPECT_EQ(CalendarMonthGrid::readInterval(monthAt("04-15T12:00"), 3, calendar),
              (platform::DateInterval{monthAt("04-01T00:00"), monthAt("07-01T00:00")}));
    // The week of 1 April begins on Monday 30 March, so the start moves back before the month. For
    // 15 April the week begins on the 13th, and the month's own start is the earlier one.
    EXPECT_EQ(CalendarMonthGrid::readInterval(monthAt("04-01T12:00"), 3, calendar),
              (platform::DateInterval{monthAt("03-30T00:00"), monthAt("07-01T00:00")}));
    // Counts below one are read as one month, so the interval still ends where April does.
    for (int months : {0, -5})
        EXPECT_EQ(CalendarMonthGrid::readInterval(monthAt("04-15T12:00"), months, calendar).end,
                  monthAt("05-01T00:00"));
}

}  // namespace
}  // namespace pellucor::kit
