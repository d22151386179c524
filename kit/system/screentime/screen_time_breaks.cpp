/*
 * Turns usage records into runs of use and the breaks between them, all computed in the
 * constructor: records are cut to the window, sorted, joined across short gaps and then read off
 * as runs and gaps. The remaining functions serve the hourly template of the header, which groups
 * spans by identifier, merges them and cuts them at hour boundaries.
 */
#include "kit/system/screentime/screen_time_breaks.h"

#include <algorithm>

#include "kit/system/screentime/calendar_hours.h"

namespace pellucor::kit {

MacScreenTimeBreaks::MacScreenTimeBreaks(const std::vector<MacScreenTimeRecord>& records, platform::Date dayStart,
                                         platform::Date now, double idle, double minimumBreak,
                                         const std::set<std::string>& excluding) {
    const double from = dayStart.timeIntervalSinceReferenceDate();
    const double at = now.timeIntervalSinceReferenceDate();
    std::vector<UseSpan> spans;
    std::optional<double> latest;
    for (const MacScreenTimeRecord& record : records) {
        const double lo = std::max(record.start, from);
        const double hi = std::min(record.end, at);
        // Written as a negation so that a NaN time is dropped along with empty and reversed
        // intervals.
        if (!(hi > lo)) continue;
        // Excluded applications still show the user was there.
        if (!latest || hi > *latest) latest = hi;
        // No span is kept for an excluded application, so 1000 s in one between two other
        // applications is a break when the minimum is 600.
        if (!excluding.contains(record.bundleID)) spans.push_back({lo, hi});
    }
    const bool away = idle >= minimumBreak;
    const double activityEnd = away ? at - idle : at;
    // Time after the last record counts as use up to the last activity. At 10000 with a minimum of
    // 600, idle 60 extends use to 10000 and idle 700 only to 9300. Without a record in the window
    // nothing is added.
    if (latest && activityEnd > *latest) spans.push_back({*latest, activityEnd});
    std::stable_sort(spans.begin(), spans.end(), [](const UseSpan& a, const UseSpan& b) { return a.start < b.start; });

    std::vector<UseSpan> joined;
    for (const UseSpan& span : spans) {
        // With a minimum of 600, use ending at 100 joins use starting at 650, but a start at 700
        // opens a new run. Overlaps give a negative gap and join too.
        if (!joined.empty() && span.start - joined.back().end < minimumBreak) {
            joined.back().end = std::max(joined.back().end, span.end);
        } else {
            joined.push_back(span);
        }
    }
    for (const UseSpan& run : joined)
        runs.push_back({platform::Date(run.start), platform::Date(run.end)});
    for (std::size_t index = 1; index < joined.size(); ++index)
        breaks.push_back({platform::Date(joined[index - 1].end), platform::Date(joined[index].start)});
    if (!joined.empty()) firstUse = platform::Date(joined.front().start);
    if (away) {
        // The last run may end after the idle time began, as when idle points to 9300 but a record
        // reaches 9500; being away then starts at 9500.
        awaySince = platform::Date(joined.empty() ? at - idle : std::max(at - idle, joined.back().end));
    } else if (!joined.empty()) {
        runStart = platform::Date(joined.back().start);
    }
}

std::optional<double> MacScreenTimeBreaks::longest() const {
    std::optional<double> longest;
    for (const platform::DateInterval& gap : breaks) {
        const double length = gap.end - gap.start;
        if (!longest || length > *longest) longest = length;
    }
    return longest;
}

std::vector<UseSpan> MacScreenTime::mergeUseSpans(std::vector<UseSpan> spans) { return mergeSpans(std::move(spans)); }

std::vector<std::pair<std::string, std::vector<UseSpan>>> MacScreenTime::detail::spansByIdentifier(
    const std::vector<MacScreenTimeRecord>& records, double from, double to, const std::set<std::string>& excluding) {
    std::vector<std::pair<std::string, std::vector<UseSpan>>> out;
    std::unordered_map<std::string, std::size_t> index;
    for (const MacScreenTimeRecord& record : records) {
        const double lo = std::max(record.start, from);
        const double hi = std::min(record.end, to);
        if (!(hi > lo) || excluding.contains(record.bundleID)) continue;
        // A new identifier gets the position its entry is about to take in the output; a known one
        // keeps its own. The output so follows first appearance.
        auto [slot, added] = index.emplace(record.bundleID, out.size());
        if (added) out.emplace_back(record.bundleID, std::vector<UseSpan>{});
        out[slot->second].second.push_back({lo, hi});
    }
    return out;
}

// The spans must not overlap, or the shared seconds would be added twice.
void MacScreenTime::detail::addHours(const platform::Calendar& calendar, const std::vector<UseSpan>& merged,
                                     const std::function<void(int hour, double seconds)>& add) {
    for (const UseSpan& span : merged) {
        for (const auto& [hour, seconds] : hourPieces(calendar, span.start, span.end))
            add(hour, seconds);
    }
}

}  // namespace pellucor::kit
