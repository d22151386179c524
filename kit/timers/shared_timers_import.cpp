/*
 * Brings timers from two older storage formats into the shared list, once per application.
 * importLegacy() checks the application's mark, collects the old timers from the given reader or
 * from user defaults, merges them and then sets the mark. One format is a list of timer records;
 * the other is a run state inside a widget's options, which timerFromVeskRun() translates. Both
 * pass through merge(), which settles duplicate ids and several timers for one widget.
 */
#include "kit/timers/bounded_seconds.h"
#include "kit/timers/shared_timers.h"

#include <algorithm>

namespace pellucor::kit {

namespace {

using platform::Date;

constexpr std::string_view talmirTimersKey = "timer.timers";
// In seconds, equal to finishedRetention: a listed timer that ended longer ago would be stale on
// arrival.
constexpr double legacyLookBack = 3600;

// The sibling's run state of one timer widget; whole seconds only.
struct VeskRun {
    std::int64_t duration = 1500;
    // Added to `duration` for the full length of the run; it may be negative.
    std::int64_t extra = 0;
    std::optional<Date> endsAt;
    // Consulted only when there is no `endsAt`.
    std::optional<std::int64_t> pausedLeft;
    bool finished = false;

    static std::optional<VeskRun> decode(std::string_view text) {
        auto json = parseSharedJson(text);
        if (!json || !json->is_object()) return std::nullopt;
        VeskRun run;
        // Only a missing or unreadable length becomes 1500. A stored 0 or negative value is kept
        // here and refused by timerFromVeskRun().
        run.duration = integerFromJson(member(*json, "duration")).value_or(1500);
        run.extra = integerFromJson(member(*json, "extra")).value_or(0);
        run.endsAt = dateFromJson(member(*json, "endsAt"));
        run.pausedLeft = integerFromJson(member(*json, "pausedLeft"));
        run.finished = booleanFromJson(member(*json, "finished")).value_or(false);
        return run;
    }
};

std::optional<std::string> dataText(const platform::UserDefaults& defaults, std::string_view key) {
    auto data = defaults.data(key);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

}  // namespace

void SharedTimers::importLegacy(App app, const Reader& reader) {
    const std::string key(rawValue(app));
    if (std::find(imported.begin(), imported.end(), key) != imported.end()) return;
    // An empty reader cannot be called, so it selects the user defaults instead.
    merge(reader ? reader() : legacyTimers(app, platform::UserDefaults::standard(), Date::now()));
    // Set after the merge, so an exception on the way leaves the import to be tried again. It is
    // also set when nothing was found.
    imported.push_back(key);
}

std::vector<SharedTimer> SharedTimers::legacyTimers(App app, const platform::UserDefaults& defaults, Date now) {
    if (app == App::talmir) return decodeLegacy(std::nullopt, dataText(defaults, talmirTimersKey), now);
    return decodeLegacy(dataText(defaults, VeskWidgetRecord::widgetsKey), std::nullopt, now);
}

std::vector<SharedTimer> SharedTimers::decodeLegacy(const std::optional<std::string>& veskWidgets,
                                                    const std::optional<std::string>& talmirTimers, Date now) {
    std::vector<SharedTimer> collected;
    if (veskWidgets) {
        for (const auto& record : VeskWidgetRecord::records(*veskWidgets)) {
            if (record.kind != "timer") continue;
            auto run = record.options.find("run");
            if (run == record.options.end()) continue;
            if (auto timer = timerFromVeskRun(run->second, record, now)) collected.push_back(std::move(*timer));
        }
    }
    if (talmirTimers) {
        if (auto list = parseSharedJson(*talmirTimers); list && list->is_array()) {
            for (auto& timer : platform::lenientList<SharedTimer>(*list, SharedTimer::fromJson)) {
                // Must come before the next test, which reads the end date unchecked: a valid
                // timer that is not paused is sure to have one.
                if (!timer.isValid()) continue;
                // Paused timers are kept whatever their age. With now at 10000, an end at 6300 is
                // dropped and one at 6500 is kept.
                if (timer.phase != SharedTimer::Phase::paused && *timer.endDate < now - legacyLookBack) continue;
                collected.push_back(std::move(timer));
            }
        }
    }
    SharedTimers merged;
    // Merging into an empty value removes duplicates and sorts the result oldest first.
    merged.merge(collected);
    return merged.timers;
}

std::optional<SharedTimer> SharedTimers::timerFromVeskRun(std::string_view text, const VeskWidgetRecord& widget,
                                                          Date now) {
    auto run = VeskRun::decode(text);
    if (!run || run->duration < 1) return std::nullopt;
    // A sum past the 64-bit range is no timer, not a wrapped one.
    const auto total = checkedSum(run->duration, run->extra);
    if (!total) return std::nullopt;
    // 1500 plus 300 extra gives 1800. If a negative extra uses up everything, as with 300 and
    // -400, the plain duration of 300 is used.
    const double length = static_cast<double>(*total > 0 ? *total : run->duration);
    SharedTimer timer;
    // The widget's id serves as the timer's id too, so translating the same widget again yields an
    // id that merge() recognises.
    timer.id = widget.id;
    timer.ownerWidget = widget.id;
    timer.initialDuration = static_cast<double>(run->duration);
    // An end date outranks leftover seconds, and those outrank the finished flag. A run with none
    // of them was not started and gives no timer.
    if (run->endsAt) {
        // The start is worked back from the end: an end at 2000 with length 1800 gives 200.
        timer.createdAt = *run->endsAt - length;
        timer.duration = length;
        timer.endDate = run->endsAt;
        if (*run->endsAt > now) {
            timer.phase = SharedTimer::Phase::running;
        } else {
            timer.phase = SharedTimer::Phase::finished;
            timer.finishedAt = run->endsAt;
        }
    } else if (run->pausedLeft && *run->pausedLeft > 0) {
        timer.phase = SharedTimer::Phase::paused;
        timer.pausedRemaining = static_cast<double>(*run->pausedLeft);
        // Keeps the time left from exceeding the length: 1800 left of 1500 makes the length 1800.
        timer.duration = std::max(length, *timer.pausedRemaining);
        timer.createdAt = now;
    } else if (run->finished) {
        timer.phase = SharedTimer::Phase::finished;
        timer.duration = length;
        // The moment of finishing is unknown, yet isValid() needs an end date. The distant past
        // satisfies it and makes the timer stale at once, so live() leaves it out.
        timer.endDate = Date::distantPast();
        timer.createdAt = Date::distantPast();
        timer.finishedAt = Date::distantPast();
    } else {
        return std::nullopt;
    }
    return timer;
}

void SharedTimers::merge(const std::vector<SharedTimer>& incoming) {
    std::set<platform::UUID> known;
    for (const auto& t : timers)
        known.insert(t.id);
    // A timer already in the list wins over an incoming one with the same id, and among incoming
    // duplicates the first wins.
    for (const auto& t : incoming)
        if (known.insert(t.id).second) timers.push_back(t);
    // Newest first, so the pass below meets each widget's latest timer before its older ones. For
    // timers created at 100 and 200, the one from 200 stays.
    std::stable_sort(timers.begin(), timers.end(), [](const SharedTimer& a, const SharedTimer& b) {
        if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
        return a.id.uuidString() > b.id.uuidString();
    });
    std::set<platform::UUID> widgets;
    std::erase_if(timers,
                  [&](const SharedTimer& t) { return t.ownerWidget && !widgets.insert(*t.ownerWidget).second; });
    // Back to oldest first, which leaves the newest at the end, where addStandalone() appends and
    // timerForWidget() starts looking.
    std::reverse(timers.begin(), timers.end());
}

}  // namespace pellucor::kit
