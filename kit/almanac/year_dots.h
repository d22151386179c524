#pragma once

// A year in dots: the days of the date's year grouped by month, today's
// place among them, and a small calendar of the current month, all in the
// given calendar's system and locale (13 months where it has them).

#include <string>
#include <vector>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct YearDots {
    struct Month {
        std::string name;     // abbreviated
        std::string initial;  // narrow
        int firstDay = 1;
        int days = 30;
        friend bool operator==(const Month&, const Month&) = default;
    };

    std::string year;
    int days = 365;
    int today = 1;
    std::vector<Month> months;
    std::string monthName;
    int monthDays = 30;
    int monthToday = 1;
    int leadingBlanks = 0;
    std::vector<std::string> weekdays;

    YearDots(platform::Date date, const icu::Calendar& calendar);

    int elapsed() const { return today - 1; }
    int percent() const { return days <= 0 ? 0 : (today - 1) * 100 / days; }
    std::string dayText() const;
    std::string leftText() const;

    friend bool operator==(const YearDots&, const YearDots&) = default;
};

}  // namespace pellucor
