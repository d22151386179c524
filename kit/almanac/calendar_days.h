#pragma once

// Day arithmetic on a caller's ICU calendar, in its time zone: the start of
// an instant's day (01:00 where a change skips midnight), a number of days
// later without wrapping, and days between the dates of two instants.
// Each answer is absent when the calendar cannot give it. The calendar is
// used as scratch space: callers pass one they own.

#include <cstdint>
#include <optional>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct CalendarDays {
    CalendarDays() = delete;

    static std::optional<platform::Date> startOfDay(icu::Calendar& calendar, platform::Date date);
    static std::optional<platform::Date> adding(icu::Calendar& calendar, platform::Date date, UCalendarDateFields field,
                                                int32_t amount);
    // The start of the day after the day that begins at `dayStart`; falls
    // back to 86400 seconds later.
    static platform::Date nextDayStart(icu::Calendar& calendar, platform::Date dayStart);
    static std::optional<int32_t> daysBetween(icu::Calendar& calendar, platform::Date from, platform::Date to);
    static std::optional<int32_t> field(icu::Calendar& calendar, platform::Date date, UCalendarDateFields which);
    // How many values the field takes in the unit holding `date` (the days
    // of its month or year), with every field computed first: a Chinese
    // leap month is only known once they are.
    static std::optional<int32_t> valueCount(icu::Calendar& calendar, platform::Date date, UCalendarDateFields which);
};

}  // namespace pellucor
