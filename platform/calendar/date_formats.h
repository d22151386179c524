#pragma once

// The platform's date, interval, duration and number formats, from ICU, in
// the locale, calendar system and time zone of the calendar passed in.

#include <string>

#include "platform/calendar/calendar.h"

namespace pellucor::platform {

class DateFormats {
  public:
    // The time alone, shortened: "10:30 AM".
    static std::string shortTime(Date date, const Calendar& calendar);
    // Two times as one range with the date left out: "10:00 – 10:30 AM".
    static std::string timeRange(Date start, Date end, const Calendar& calendar);
    // The full weekday name: "Wednesday".
    static std::string weekdayName(Date date, const Calendar& calendar);
    // Hours and minutes, abbreviated, zero units left out: "1 hr, 5 min".
    static std::string duration(long long minutes, const std::string& locale);
    // A whole number with the locale's digit grouping: "1,234".
    static std::string groupedInteger(long long value, const std::string& locale);
};

}  // namespace pellucor::platform
