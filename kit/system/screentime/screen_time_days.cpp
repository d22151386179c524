/*
 * Computes screen time per day from usage records. readSummaries() turns days into windows, reads
 * the records for their whole range once and passes them to summarize() for each window. That cuts
 * the records to the window, merges overlaps per application and over all applications, and
 * spreads the merged time over the hours. The excluded identifiers are the only state kept between
 * calls.
 */
#include "kit/system/screentime/screen_time_days.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "kit/lifecycle/brand.h"
#include "kit/system/screentime/calendar_hours.h"
#include "platform/desktop/main_bundle.h"

namespace pellucor::kit {

namespace {

// The words of the maker's menu-bar applications after the family prefix.
constexpr std::string_view familyWords[] = {"mosaq", "vesk", "talmir", "kestrin"};

// Walks from the start to the end one calendar hour at a time: 10:50 to 12:05 gives 600 s to hour
// 10, 3600 to hour 11 and 300 to hour 12. What lies beyond the step limit is given to no hour.
void addHourPieces(CalendarHours& hours, double start, double end, auto&& add) {
    double cursor = start;
    for (int step = 0; cursor < end && step < MacScreenTime::hourStepLimit; ++step) {
        const auto hour = hours.hour(platform::Date(cursor));
        double stepEnd = end;
        // Only an hour ending after the cursor may shorten the step; otherwise the walk would
        // stand still. Failing that, the step takes the whole rest.
        if (hour && hour->end.timeIntervalSinceReferenceDate() > cursor)
            stepEnd = std::min(end, hour->end.timeIntervalSinceReferenceDate());
        const int number = hour ? hour->number : -1;
        // The callers index arrays of 24 with this number, so a missing or odd hour is passed over
        // while the cursor still moves on.
        if (number >= 0 && number <= 23) add(number, stepEnd - cursor);
        cursor = stepEnd;
    }
}

}  // namespace

MacScreenTimeDay::Top MacScreenTimeDay::top(std::int64_t count) const {
    // Clamped while still signed: a count of -1 shows nothing instead of becoming a huge size, and
    // one above the list's length shows the whole list.
    const auto shown =
        static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(apps.size())));
    Top result;
    result.shown.assign(apps.begin(), apps.begin() + static_cast<std::ptrdiff_t>(shown));
    result.restCount = static_cast<std::int64_t>(apps.size() - shown);
    for (std::size_t index = shown; index < apps.size(); ++index)
        result.restSeconds += apps[index].seconds;
    return result;
}

const std::set<std::string>& MacScreenTime::excludedBundleIDs() {
    // Built on the first call, which C++ keeps to one thread; later calls share the same set.
    static const std::set<std::string> excluded = [] {
        std::set<std::string> ids = {"com.apple.loginwindow", "com.apple.ScreenSaver.Engine"};
        for (std::string_view word : familyWords)
            ids.insert(std::string(Brand::bundlePrefix) + std::string(word));
        if (auto own = platform::MainBundle::current().infoValue("CFBundleIdentifier"); own && !own->empty())
            ids.insert(*own);
        return ids;
    }();
    return excluded;
}

std::vector<Span> MacScreenTime::mergeSpans(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const Span& span : spans) {
        // Sorted by start, a span can only meet the last merged one: 0–10, 5–20 and 20–30 become
        // 0–30.
        if (!merged.empty() && merged.back().end >= span.start) {
            // The maximum matters for a span lying inside the last one: 10–20 must not shorten
            // 0–100.
            merged.back().end = std::max(merged.back().end, span.end);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

std::vector<std::pair<int, double>> MacScreenTime::hourPieces(const platform::Calendar& calendar, double start,
                                                              double end) {
    std::vector<std::pair<int, double>> pieces;
    if (!(start < end)) return pieces;
    CalendarHours hours(calendar);
    addHourPieces(hours, start, end, [&](int hour, double seconds) { pieces.emplace_back(hour, seconds); });
    return pieces;
}

MacScreenTimeDay MacScreenTime::summarize(const std::vector<MacScreenTimeRecord>& records, platform::Date from,
                                          platform::Date to, const platform::Calendar& calendar,
                                          const std::set<std::string>& excluding) {
    const double windowStart = from.timeIntervalSinceReferenceDate();
    const double windowEnd = to.timeIntervalSinceReferenceDate();
    // The keys are views into the records' own identifiers, so the records must stay unchanged
    // until the names are copied below.
    std::unordered_map<std::string_view, std::vector<Span>> byApp;
    std::vector<Span> all;
    std::optional<double> latest;
    for (const MacScreenTimeRecord& record : records) {
        const double lo = std::max(record.start, windowStart);
        const double hi = std::min(record.end, windowEnd);
        // The cheap test first: most records of a long read lie outside.
        if (!(hi > lo) || excluding.contains(record.bundleID)) continue;
        byApp[record.bundleID].push_back({lo, hi});
        all.push_back({lo, hi});
        if (!latest || hi > *latest) latest = hi;
    }

    MacScreenTimeDay day;
    day.day = from;
    for (auto& [bundleID, spans] : byApp) {
        double seconds = 0;
        // Merging first counts an application's overlapping records once: 0–100 and 50–150 give
        // 150 s, not 200.
        for (const Span& span : mergeSpans(std::move(spans)))
            seconds += span.end - span.start;
        if (seconds > 0) day.apps.push_back({std::string(bundleID), seconds});
    }
    // The map's order is unspecified, so equal times are settled by identifier to give the same
    // list each time.
    std::sort(day.apps.begin(), day.apps.end(), [](const MacScreenTimeApp& a, const MacScreenTimeApp& b) {
        return a.seconds != b.seconds ? a.seconds > b.seconds : a.bundleID < b.bundleID;
    });
    // Merged across applications, so the total can be less than the sum of the applications'
    // times: two used side by side for 100 s add 100 to it.
    const std::vector<Span> union_ = mergeSpans(std::move(all));
    CalendarHours hours(calendar);
    for (const Span& span : union_) {
        day.totalSeconds += span.end - span.start;
        addHourPieces(hours, span.start, span.end,
                      [&](int hour, double seconds) { day.hourlySeconds[hour] += seconds; });
    }
    if (latest) day.lastRecorded = platform::Date(*latest);
    return day;
}

std::optional<std::vector<MacScreenTimeDay>> MacScreenTime::readSummaries(const std::string& store,
                                                                          const std::vector<platform::Date>& days,
                                                                          platform::Date now,
                                                                          const platform::Calendar& calendar) {
    std::vector<std::pair<platform::Date, platform::Date>> windows;
    for (const platform::Date day : days) {
        const auto dayEnd = calendar.adding(platform::CalendarUnit::day, 1, day);
        // The result can therefore be shorter than the list of days; match a summary by its day,
        // not by its position.
        if (!dayEnd) continue;
        const platform::Date end = std::min(now, *dayEnd);
        // A day still running ends now, and one that has not begun gets an empty window, hence an
        // empty summary, rather than a reversed one.
        windows.emplace_back(day, end > day ? end : day);
    }
    if (windows.empty()) return std::vector<MacScreenTimeDay>{};
    platform::Date rangeStart = windows.front().first;
    platform::Date rangeEnd = windows.front().second;
    for (const auto& [start, end] : windows) {
        rangeStart = std::min(rangeStart, start);
        rangeEnd = std::max(rangeEnd, end);
    }
    rangeEnd = std::max(rangeEnd, rangeStart);
    const auto records = readRecords(store, rangeStart, rangeEnd, now);
    // A failed read stays distinct from days without use, which give empty summaries.
    if (!records) return std::nullopt;
    std::vector<MacScreenTimeDay> summaries;
    summaries.reserve(windows.size());
    // Each window cuts the shared records afresh, so use from 23:50 to 00:10 gives 600 s to each
    // of the two days.
    for (const auto& [start, end] : windows)
        summaries.push_back(summarize(*records, start, end, calendar, excludedBundleIDs()));
    return summaries;
}

std::optional<double> MacScreenTime::dailyAverage(const std::vector<MacScreenTimeDay>& days) {
    double total = 0;
    int counted = 0;
    for (const MacScreenTimeDay& day : days) {
        // Days without use do not lower the mean: 3600, none and 7200 average 5400.
        if (day.isEmpty()) continue;
        total += day.totalSeconds;
        ++counted;
    }
    if (counted == 0) return std::nullopt;
    return total / counted;
}

}  // namespace pellucor::kit
