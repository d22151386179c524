#pragma once

// The text key of a calendar day, "YYYY-MM-DD" (year at least four digits,
// month and day two), and its way back to the start of that day. Days follow
// the Gregorian calendar with the Julian one before October 1582, in a time
// zone of the caller's choosing (the process's own by default).

#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/lenient.h"

namespace pellucor::kit {

struct DayCalendar {
    // An IANA zone name such as "Europe/Paris"; empty means the process's
    // current zone.
    std::string timeZone;

    static DayCalendar current() { return {}; }
};

// The time documents read their lists through this wrapper.
template <typename T>
using DayLenient = platform::Lenient<T>;

class DayStamp {
  public:
    static std::string string(platform::Date date, const DayCalendar& calendar = DayCalendar::current());
    // Pieces between "-" (empty ones dropped) that are [+]digits; exactly
    // three must remain, month 1…12 and day 1…31. An excess day carries into
    // the next month (2023-02-30 is 2 March). A year beyond the calendar's
    // range (about 5.8 million years either way) is none.
    static std::optional<platform::Date> date(std::string_view text,
                                              const DayCalendar& calendar = DayCalendar::current());
};

}  // namespace pellucor::kit
