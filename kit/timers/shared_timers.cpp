/*
 * Keeps the list of timers as a plain value with operations that query it, change it and forecast
 * it. Changes here act on the value in memory; storing goes through the document that
 * makeDocument() returns. Due timers become finished through finishDue(), and standalone ones
 * leave the list through pruneStandalone() once stale. The forecast replays those same two steps
 * on a copy, at the moments nextChange() finds.
 */
#include "kit/timers/shared_timers.h"

#include "kit/timers/time_json.h"

#include <algorithm>
#include <cmath>

namespace pellucor::kit {

using platform::Date;

// These strings are stored in `imported` as marks of a finished import, so changing one would make
// that import run again.
std::string_view SharedTimers::rawValue(App app) {
    return app == App::vesk ? "app.ostermere.vesk" : "app.ostermere.talmir";
}

std::optional<SharedTimers> SharedTimers::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedTimers value;
    value.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    for (auto& timer : platform::lenientList<SharedTimer>(member(json, "timers"), SharedTimer::fromJson))
        if (timer.isValid()) value.timers.push_back(std::move(timer));
    const Json& imported = member(json, "imported");
    // All or nothing: one entry that is not a string leaves the marks empty. The imports then run
    // again, and merge() skips the ids already in the list.
    if (imported.is_array() &&
        std::all_of(imported.begin(), imported.end(), [](const Json& e) { return e.is_string(); }))
        for (const auto& entry : imported)
            value.imported.push_back(entry.get<std::string>());
    return value;
}

Json SharedTimers::toJson() const {
    return Json{{"version", version}, {"timers", recordsJson(timers)}, {"imported", imported}};
}

std::shared_ptr<SharedDocument<SharedTimers>> SharedTimers::makeDocument(App app, Reader reader) {
    auto document = SharedDocument<SharedTimers>::create(std::string(documentName), SharedTimers{});
    // Runs at each opening; once the application's mark is in `imported`, importLegacy() returns
    // without touching the value.
    document->update([&](SharedTimers& value) { value.importLegacy(app, reader); });
    return document;
}

// The pointer leads into the list, so adding or removing a timer can invalidate it.
const SharedTimer* SharedTimers::timer(const platform::UUID& id) const {
    auto found = std::find_if(timers.begin(), timers.end(), [&](const SharedTimer& t) { return t.id == id; });
    return found == timers.end() ? nullptr : &*found;
}

const SharedTimer* SharedTimers::timerForWidget(const platform::UUID& widget) const {
    // Searched from the back, where merge() puts the newest timer, so the latest entry wins if a
    // widget has several.
    auto found =
        std::find_if(timers.rbegin(), timers.rend(), [&](const SharedTimer& t) { return t.ownerWidget == widget; });
    return found == timers.rend() ? nullptr : &*found;
}

// False means either an unknown id or a change that was refused; the two are not told apart. The
// timer is changed in place and not tested with isValid() afterwards.
bool SharedTimers::modify(const platform::UUID& id, const std::function<bool(SharedTimer&)>& change) {
    auto found = std::find_if(timers.begin(), timers.end(), [&](const SharedTimer& t) { return t.id == id; });
    return found != timers.end() && change(*found);
}

void SharedTimers::remove(const platform::UUID& id) {
    std::erase_if(timers, [&](const SharedTimer& t) { return t.id == id; });
}

std::vector<SharedTimer> SharedTimers::standaloneTimers() const {
    std::vector<SharedTimer> standalone;
    std::copy_if(timers.begin(), timers.end(), std::back_inserter(standalone),
                 [](const SharedTimer& t) { return t.isStandalone(); });
    return standalone;
}

// Finished timers take up a place too, until they are pruned or removed.
bool SharedTimers::canAddStandalone() const { return standaloneTimers().size() < maxStandalone; }

std::optional<SharedTimer> SharedTimers::addStandalone(std::optional<std::string> label, double duration, Date now,
                                                       std::optional<platform::UUID> replacing, double maximum) {
    if (!std::isfinite(duration) || duration <= 0) return std::nullopt;
    // Only a standalone timer can be replaced. The id of a widget's timer, or an unknown one, is
    // ignored, and the new timer then needs a free place.
    std::optional<platform::UUID> target;
    if (replacing)
        for (const auto& t : timers)
            if (t.isStandalone() && t.id == *replacing) {
                target = t.id;
                break;
            }
    // Every refusal comes before the removal, so a failed call leaves the list as it was. With
    // four timers, replacing one still succeeds.
    if (!target && !canAddStandalone()) return std::nullopt;
    if (target) remove(*target);
    // Whole seconds, at least one: 89.6 becomes 90 and 0.3 becomes 1. The maximum is applied last
    // and so wins over the lower bound.
    const double length = std::min(std::max(std::round(duration), 1.0), maximum);
    // The new timer goes to the end under a fresh random id, even when it replaces another.
    timers.emplace_back(std::move(label), length, now);
    return timers.back();
}

std::vector<platform::UUID> SharedTimers::finishDue(Date now, std::optional<std::string> ringer,
                                                    const std::optional<std::set<platform::UUID>>& among) {
    std::vector<platform::UUID> finished;
    for (auto& t : timers) {
        // No set means every timer is a candidate, while an empty set means none is.
        if (among && !among->contains(t.id)) continue;
        if (t.finishIfDue(now, ringer)) finished.push_back(t.id);
    }
    return finished;
}

// Leaves stale timers out of the result without deleting them. This matters for widget timers,
// which pruneStandalone() keeps however old they are.
std::vector<SharedTimer> SharedTimers::live(Date now) const {
    std::vector<SharedTimer> alive;
    std::copy_if(timers.begin(), timers.end(), std::back_inserter(alive),
                 [&](const SharedTimer& t) { return !t.isStale(now); });
    return alive;
}

bool SharedTimers::pruneStandalone(Date now) {
    return std::erase_if(timers, [&](const SharedTimer& t) { return t.isStandalone() && t.isStale(now); }) > 0;
}

std::vector<SharedTimer> SharedTimers::ordered(std::vector<SharedTimer> list) {
    std::stable_sort(list.begin(), list.end(), SharedTimer::displayOrder);
    return list;
}

std::vector<SharedTimer> SharedTimers::visible(Date now, std::int64_t limit) const {
    // Has to precede the cast below, where a negative limit would turn into a huge one.
    if (limit <= 0) return {};
    auto shown = ordered(live(now));
    // The comparison keeps resize() from padding a short list with blank timers.
    if (static_cast<std::uint64_t>(limit) < shown.size()) shown.resize(static_cast<std::size_t>(limit));
    return shown;
}

std::optional<SharedTimer> SharedTimers::primary(const std::optional<platform::UUID>& preferred, Date now) const {
    const auto alive = live(now);
    // The preferred timer wins only while it is live; a stale or unknown one falls through to the
    // first in display order, where finished timers come before running ones.
    if (preferred)
        for (const auto& t : alive)
            if (t.id == *preferred) return t;
    // min_element on an empty list returns the end, which must not be dereferenced.
    if (alive.empty()) return std::nullopt;
    return *std::min_element(alive.begin(), alive.end(), SharedTimer::displayOrder);
}

std::string SharedTimers::currentApp() { return std::string(platform::UserDefaults::standardDomain); }

std::optional<Date> SharedTimers::nextChange(Date after) const {
    std::optional<Date> earliest;
    for (const auto& t : timers) {
        // Paused timers have no end date and do not change by themselves.
        if (!t.endDate) continue;
        std::optional<Date> candidate;
        // A running timer next changes at its end, or at `after` if that has passed. A finished
        // standalone one that ended at 1000 changes at 4601, when pruning takes it; a finished
        // widget timer gives no moment.
        if (t.phase == SharedTimer::Phase::running) candidate = std::max(after, *t.endDate);
        // One second past the lingering hour, when it is stale.
        else if (t.phase == SharedTimer::Phase::finished && t.isStandalone())
            candidate = std::max(after, *t.endDate + (finishedRetention + 1));
        if (candidate && (!earliest || *candidate < *earliest)) earliest = candidate;
    }
    return earliest;
}

// For one standalone timer ending at 1000, a forecast from 400 to 5000 has three moments: running
// at 400, finished at 1000, gone at 4601. What is already due or stale at the start is settled
// within the first moment.
std::vector<DayTimeline::Moment<SharedTimers>> SharedTimers::timeline(Date start, Date end, std::int64_t limit) const {
    SharedTimers state = *this;
    state.finishDue(start, std::string());
    state.pruneStandalone(start);
    std::vector<DayTimeline::Moment<SharedTimers>> result;
    result.emplace_back(start, state);
    // The first moment is returned whatever the limit, even zero or a negative one.
    const std::size_t most = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
    Date cursor = start;
    while (result.size() < most) {
        const auto next = state.nextChange(cursor);
        if (!next || *next > end) break;
        SharedTimers candidate = state;
        candidate.finishDue(*next, std::string());
        candidate.pruneStandalone(*next);
        // A step that changes nothing would find the same moment again, so the forecast ends here
        // instead of repeating it.
        if (candidate == state) break;
        result.emplace_back(*next, candidate);
        state = std::move(candidate);
        cursor = *next;
    }
    return result;
}

}  // namespace pellucor::kit
