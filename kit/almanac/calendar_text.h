#pragma once

// One field of a date as the calendar's locale writes it ("2025", "Jun",
// "June", "J"), in the calendar's own system and time zone.

#include <string>
#include <string_view>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct CalendarText {
    CalendarText() = delete;

    // The locale the calendar was made with; the process's own when it
    // names none.
    static icu::Locale locale(const icu::Calendar& calendar);
    // `skeleton` is an ICU date skeleton such as "y" or "MMMM"; empty when
    // the date cannot be formatted.
    static std::string format(const icu::Calendar& calendar, platform::Date date, std::string_view skeleton);
};

}  // namespace pellucor
