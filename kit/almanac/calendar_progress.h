#pragma once

// How far the current year, month, week and day have run in a calendar:
// the period's name, the fraction elapsed, the current day (or hour) of the
// period, the seconds left, and texts for display.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct CalendarProgress {
    enum class Period { year, month, week, day };
    static std::span<const Period> allPeriods();
    static std::string_view rawValue(Period period);
    static std::optional<Period> periodFromRawValue(std::string_view text);
    static std::string_view title(Period period);

    Period period = Period::year;
    std::string name;
    double fraction = 0;
    int ordinal = 1;
    int count = 1;
    double remaining = 0;

    CalendarProgress(Period period, platform::Date date, const icu::Calendar& calendar);
    static std::vector<CalendarProgress> all(platform::Date date, const icu::Calendar& calendar);

    int percent() const;
    std::string summaryText() const;
    std::string positionText() const;
    std::string remainingText() const;

    friend bool operator==(const CalendarProgress&, const CalendarProgress&) = default;
};

}  // namespace pellucor
