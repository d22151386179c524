#pragma once

// The platform's date, interval, duration and number formats, from ICU, in
// the locale, calendar system and time zone of the calendar passed in.

#include <string>
#include <vector>

#include "platform/calendar/calendar.h"

namespace pellucor::platform {

class DateFormats {
  public:
    enum class DurationUnit { day, hour, minute };

    // The time alone, shortened: "10:30 AM".
    static std::string shortTime(Date date, const Calendar& calendar);
    // Two times as one range with the date left out: "10:00 – 10:30 AM".
    static std::string timeRange(Date start, Date end, const Calendar& calendar);
    // The full weekday name: "Wednesday".
    static std::string weekdayName(Date date, const Calendar& calendar);
    // Hours and minutes, abbreviated, zero units left out: "1 hr, 5 min".
    static std::string duration(long long minutes, const std::string& locale);
    // Seconds in the largest of `units` first, at most `maxUnits` of them,
    // abbreviated, zero units left out and the rest dropped: "2 days, 3 hr".
    // Nothing left gives zero of the smallest unit ("0 min").
    static std::string duration(double seconds, const std::vector<DurationUnit>& units, int maxUnits,
                                const std::string& locale);
    // A whole number with the locale's digit grouping: "1,234".
    static std::string groupedInteger(long long value, const std::string& locale);
    // A number with grouping and between `fewest` and `most` fraction digits.
    static std::string decimal(double value, int fewest, int most, const std::string& locale);
    // The fields a skeleton names ("EEEjmm", "dMMM") in the locale's order.
    static std::string skeleton(Date date, const Calendar& calendar, const std::string& skeleton);
    // The medium date and short time, the date as "Today" or "Yesterday"
    // where the locale has such a word for it.
    static std::string relativeDateTime(Date date, const Calendar& calendar);
};

}  // namespace pellucor::platform
