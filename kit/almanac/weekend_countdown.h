#pragma once

// A countdown to the weekend, made of whole calendar days in the calendar's
// time zone: whether a date is in the working days (since when, and the next
// weekend) or in a weekend, how far the working stretch has run, the next
// instants of change, and the days, hours and minutes between two instants.

#include <optional>
#include <set>
#include <tuple>
#include <variant>
#include <vector>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct DateInterval {
    platform::Date start;
    platform::Date end;
    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

class WeekendCountdown {
  public:
    struct Weekdays {
        platform::Date since;
        DateInterval next;
        friend bool operator==(const Weekdays&, const Weekdays&) = default;
    };
    struct Weekend {
        DateInterval interval;
        friend bool operator==(const Weekend&, const Weekend&) = default;
    };
    struct Always {
        friend bool operator==(const Always&, const Always&) = default;
    };
    struct Never {
        friend bool operator==(const Never&, const Never&) = default;
    };
    using Phase = std::variant<Weekdays, Weekend, Always, Never>;

    // Saturday and Sunday.
    static const std::set<int> standardDays;

    // Weekday numbers as the calendar numbers them; others are dropped.
    explicit WeekendCountdown(const std::set<int>& days);
    const std::set<int>& days() const { return days_; }

    Phase phase(platform::Date date, const icu::Calendar& calendar) const;
    std::optional<double> progress(platform::Date date, const icu::Calendar& calendar) const;
    std::vector<platform::Date> transitions(platform::Date after, int count, const icu::Calendar& calendar) const;

    struct Countdown {
        int days = 0, hours = 0, minutes = 0;
        friend bool operator==(const Countdown&, const Countdown&) = default;
    };
    static Countdown countdown(platform::Date from, platform::Date to, const icu::Calendar& calendar);

    friend bool operator==(const WeekendCountdown&, const WeekendCountdown&) = default;

  private:
    std::set<int> days_;
};

}  // namespace pellucor
