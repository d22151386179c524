#pragma once

// The local calendar day that contains an instant in an IANA time zone:
// from its start of day to the next day's start of day, so 23 or 25 hours
// across daylight-saving changes, and starting at 01:00 where a change skips
// midnight.

#include <optional>
#include <string_view>

#include "platform/foundation/date.h"

namespace pellucor {

struct LocalDay {
    platform::Date start;
    platform::Date end;

    // Absent for an instant that is not finite or that the calendar cannot
    // place. An unknown zone name counts as UTC.
    static std::optional<LocalDay> containing(platform::Date date, std::string_view zone);
};

}  // namespace pellucor
