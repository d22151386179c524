#pragma once

// The Moon's day at one place: the first moonrise and first moonset of the
// local day, either of which may be missing, and whether the Moon was up at
// the day's start.

#include <optional>

#include "platform/foundation/date.h"

namespace pellucor {

struct LunarDay {
    platform::Date start;
    platform::Date end;
    std::optional<platform::Date> moonrise;
    std::optional<platform::Date> moonset;
    bool isUpAllDay = false;

    bool isDownAllDay() const { return !moonrise && !moonset && !isUpAllDay; }

    friend bool operator==(const LunarDay&, const LunarDay&) = default;
};

}  // namespace pellucor
