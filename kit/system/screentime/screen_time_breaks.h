#pragma once

// Runs of use and the breaks between them over a stretch of time (with the
// user's idle time at the moment of asking), and use per hour grouped by a
// key the caller derives from each identifier, scaled so an hour's groups
// never add up to more than the time anything was in use. Pure functions.

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/system/screentime/screen_time_days.h"
#include "platform/calendar/calendar.h"

namespace pellucor::kit {

using UseSpan = Span;

struct MacScreenTimeBreaks {
    static constexpr double minimumBreak = 600;

    MacScreenTimeBreaks(const std::vector<MacScreenTimeRecord>& records, platform::Date dayStart, platform::Date now,
                        double idle, double minimumBreak, const std::set<std::string>& excluding);

    std::optional<platform::Date> firstUse;
    std::vector<platform::DateInterval> runs;
    std::vector<platform::DateInterval> breaks;
    std::optional<platform::Date> runStart;   // while not away
    std::optional<platform::Date> awaySince;  // while away

    std::optional<double> longest() const;

    friend bool operator==(const MacScreenTimeBreaks&, const MacScreenTimeBreaks&) = default;
};

namespace MacScreenTime {

std::vector<UseSpan> mergeUseSpans(std::vector<UseSpan> spans);

template <typename Key, typename Hash = std::hash<Key>>
using HourlyUse = std::array<std::unordered_map<Key, double, Hash>, 24>;

// Element h holds each key's seconds in the calendar hour numbered h, over
// every day of [from, to].
template <typename Key, typename Hash = std::hash<Key>>
HourlyUse<Key, Hash> hourly(const std::vector<MacScreenTimeRecord>& records, platform::Date from, platform::Date to,
                            const platform::Calendar& calendar, const std::set<std::string>& excluding,
                            const std::function<Key(const std::string&)>& group);

namespace detail {
// Per identifier, its cut intervals; and the hour pieces of merged spans.
std::vector<std::pair<std::string, std::vector<UseSpan>>> spansByIdentifier(
    const std::vector<MacScreenTimeRecord>& records, double from, double to, const std::set<std::string>& excluding);
void addHours(const platform::Calendar& calendar, const std::vector<UseSpan>& merged,
              const std::function<void(int hour, double seconds)>& add);
}  // namespace detail

template <typename Key, typename Hash>
HourlyUse<Key, Hash> hourly(const std::vector<MacScreenTimeRecord>& records, platform::Date from, platform::Date to,
                            const platform::Calendar& calendar, const std::set<std::string>& excluding,
                            const std::function<Key(const std::string&)>& group) {
    HourlyUse<Key, Hash> maps;
    std::array<double, 24> totals{};
    std::vector<UseSpan> all;
    for (auto& [identifier, spans] : detail::spansByIdentifier(records, from.timeIntervalSinceReferenceDate(),
                                                               to.timeIntervalSinceReferenceDate(), excluding)) {
        const Key key = group(identifier);
        all.insert(all.end(), spans.begin(), spans.end());
        detail::addHours(calendar, mergeUseSpans(std::move(spans)),
                         [&](int hour, double seconds) { maps[hour][key] += seconds; });
    }
    detail::addHours(calendar, mergeUseSpans(std::move(all)),
                     [&](int hour, double seconds) { totals[hour] += seconds; });
    for (int hour = 0; hour < 24; ++hour) {
        double sum = 0;
        for (const auto& [key, seconds] : maps[hour])
            sum += seconds;
        if (sum > 0 && sum > totals[hour]) {
            for (auto& [key, seconds] : maps[hour])
                seconds *= totals[hour] / sum;
        }
    }
    return maps;
}

}  // namespace MacScreenTime

}  // namespace pellucor::kit
