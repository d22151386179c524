#pragma once

// Schedules of values over time: a timeline is a list of moments in
// ascending date order, each value holding from its date until the next
// moment's. The stepped builder and the day starts are offered to the
// maker's applications; the timers and pomodoro forecasts make their own
// moments from their end dates.

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/shared/day_stamp.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

class DayTimeline {
  public:
    template <typename Value>
    struct Moment {
        platform::Date date;
        Value value;

        Moment(platform::Date date, Value value) : date(date), value(std::move(value)) {}
        friend bool operator==(const Moment&, const Moment&) = default;
    };

    // A moment at `start`, then one at each multiple of `step` (counted
    // from 2001) before `end` where the value differs from the last kept.
    template <typename Value>
    static std::vector<Moment<Value>> moments(platform::Date start, platform::Date end, std::int64_t limit, double step,
                                              const std::function<Value(platform::Date)>& value) {
        std::vector<Moment<Value>> result;
        result.emplace_back(start, value(start));
        if (!std::isfinite(step) || step <= 0) return result;
        const double s = start.timeIntervalSinceReferenceDate();
        double t = std::floor(s / step) * step + step;
        while (t < end.timeIntervalSinceReferenceDate()) {
            if (static_cast<std::int64_t>(result.size()) >= limit) break;
            Value sampled = value(platform::Date(t));
            if (!(sampled == result.back().value)) result.emplace_back(platform::Date(t), std::move(sampled));
            const double next = t + step;
            // A step too small to move the seconds would never get there.
            if (!(next > t)) break;
            t = next;
        }
        return result;
    }

    // The starts of the `count` days after the one holding `after`.
    static std::vector<platform::Date> dayStarts(platform::Date after, std::int64_t count,
                                                 const DayCalendar& calendar = DayCalendar::current());
};

}  // namespace pellucor::kit
