#pragma once

// One calendar month laid out in rows of seven day cells, and the pure date
// operations month views need around it: the weekday header, navigation, a
// week strip, the days with events and their calendars' colours, and the
// span the month events read. Nothing fails: where the calendar computes
// nothing, a fixed fallback is used.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/calendar/agenda_event.h"
#include "platform/calendar/calendar.h"

namespace pellucor::kit {

class CalendarMonthGrid {
  public:
    struct Day {
        // The day's first instant in the grid's calendar.
        platform::Date date;
        // The Gregorian "YYYY-MM-DD" of that instant in the calendar's zone,
        // whatever the calendar's system.
        std::string key;
        // The day of the month in the grid's calendar.
        int number = 0;
        bool isWeekend = false;

        const std::string& id() const { return key; }
        friend bool operator==(const Day&, const Day&) = default;
    };

    CalendarMonthGrid(platform::Date date, const platform::Calendar& calendar);

    // The month's first instant.
    platform::Date month;
    // Weekday numbers (1 Sunday … 7 Saturday) in column order.
    std::vector<int> weekdays;
    // Rows of seven cells; an absent cell lies outside the month.
    std::vector<std::vector<std::optional<Day>>> weeks;

    std::vector<Day> days() const;
    bool contains(const std::string& key) const;
    std::vector<std::string> weekdaySymbols(const platform::Calendar& calendar) const;
    CalendarMonthGrid shifted(int months, const platform::Calendar& calendar) const;
    std::set<std::string> eventDayKeys(const std::vector<AgendaEvent>& events,
                                       const platform::Calendar& calendar) const;

    static std::vector<CalendarMonthGrid> months(platform::Date date, int count, const platform::Calendar& calendar);
    // The seven days of the week containing the date, neighbouring months'
    // days included.
    static std::vector<Day> week(platform::Date date, const platform::Calendar& calendar);
    static std::set<std::string> eventDayKeys(const std::vector<Day>& days, const std::vector<AgendaEvent>& events,
                                              const platform::Calendar& calendar);
    // Per day, the colours of at most `limit` calendars with events there,
    // in the agenda order; a calendar is its title and colour.
    static std::map<std::string, std::vector<std::optional<AgendaColor>>> dayColors(
        const std::vector<Day>& days, const std::vector<AgendaEvent>& events, int limit,
        const platform::Calendar& calendar);
    // From the earlier of the week's and the month's start to `months`
    // (at least one) months after the month's start.
    static platform::DateInterval readInterval(platform::Date date, int months, const platform::Calendar& calendar);

    friend bool operator==(const CalendarMonthGrid&, const CalendarMonthGrid&) = default;
};

}  // namespace pellucor::kit
