/*
 * Computes stopwatch times from a start instant and banked seconds, and keeps the list of
 * stopwatches in use. Lap marks are readings of the total elapsed time, not lap lengths;
 * numberedLaps turns them into lengths, and lapExtremes works from those. Pausing and lapping both
 * go through markedElapsed, so the marks stay in rising order. Edits to a listed stopwatch go
 * through SharedStopwatches::change, which works on a copy and then stores, adds or removes it
 * depending on whether it ended up idle.
 */
#include "kit/timers/shared_stopwatches.h"

#include "kit/timers/bounded_seconds.h"
#include "kit/timers/time_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace pellucor::kit {

using platform::Date;

namespace {

// Never below the last lap: a clock behind the one that marked it would
// otherwise store a mark that reading drops as going backwards.
double markedElapsed(const SharedStopwatch& stopwatch, Date now) {
    return std::max(stopwatch.elapsed(now), stopwatch.laps.empty() ? 0.0 : stopwatch.laps.back());
}

}  // namespace

std::optional<SharedStopwatch> SharedStopwatch::fromJson(const Json& json) {
    auto id = uuidFromJson(member(json, "id"));
    if (!json.is_object() || !id) return std::nullopt;
    SharedStopwatch stopwatch(*id);
    stopwatch.startedAt = dateFromJson(member(json, "startedAt"));
    stopwatch.banked = std::max(numberFromJson(member(json, "banked")).value_or(0), 0.0);
    const Json& laps = member(json, "laps");
    // One entry that is not a number discards all laps, whereas a mark that goes backwards is
    // dropped alone: 10, 5, 20 reads as 10, 20. The floor begins at 0, so negative marks go too.
    if (laps.is_array() && std::all_of(laps.begin(), laps.end(), [](const Json& e) { return e.is_number(); })) {
        double floor = 0;
        for (const auto& mark : laps) {
            const double value = mark.get<double>();
            if (value < floor) continue;
            stopwatch.laps.push_back(value);
            floor = value;
        }
    }
    stopwatch.ownerWidget = uuidFromJson(member(json, "ownerWidget"));
    return stopwatch;
}

Json SharedStopwatch::toJson() const {
    Json json{{"id", id.uuidString()}, {"banked", banked}, {"laps", laps}};
    if (startedAt) json["startedAt"] = dateJson(*startedAt);
    if (ownerWidget) json["ownerWidget"] = ownerWidget->uuidString();
    return json;
}

double SharedStopwatch::elapsed(Date now) const {
    // A clock behind the start adds nothing instead of taking banked time away: with 12 banked the
    // result stays 12. The cap applies to the sum, so a huge stored value is held as well.
    return std::min(banked + (startedAt ? std::max(now - *startedAt, 0.0) : 0.0), longestElapsed);
}

double SharedStopwatch::currentLap(Date now) const {
    // Held at 0, since a clock that has gone back can put the elapsed time below the last mark.
    return std::max(elapsed(now) - (laps.empty() ? 0.0 : laps.back()), 0.0);
}

void SharedStopwatch::toggle(Date now) {
    if (!startedAt) {
        startedAt = now;
        return;
    }
    const bool clockBehind = now < *startedAt;
    // Must come before startedAt is cleared, because elapsed reads it. With 10 banked, a start at
    // 100 and now at 130, 40 is banked, and the next start continues from there.
    banked = markedElapsed(*this, now);
    startedAt.reset();
    // A pause from a clock behind the start counts the run as nothing, yet
    // the stopwatch did run: it keeps the least time there is, so it stays
    // paused rather than reading as never started and leaving the list.
    if (clockBehind && isIdle()) banked = std::numeric_limits<double>::denorm_min();
}

void SharedStopwatch::lap(Date now) {
    // Ignored unless running. If the last mark is 30 and the clock now yields 28, the new mark is
    // 30 and the lap has length 0.
    if (startedAt) laps.push_back(markedElapsed(*this, now));
}

void SharedStopwatch::reset() {
    // A running stopwatch has to be paused first. After a reset isIdle holds, so
    // SharedStopwatches::change takes it off the list.
    if (startedAt) return;
    banked = 0;
    laps.clear();
}

// Marks of 30, 75 and 80 give laps 1 to 3 with lengths 30, 45 and 5. The time since the last mark
// is not included; currentLap gives that.
std::vector<SharedStopwatch::Lap> SharedStopwatch::numberedLaps() const {
    std::vector<Lap> numbered;
    double previous = 0;
    for (const double mark : laps) {
        numbered.push_back({static_cast<std::int64_t>(numbered.size()) + 1, mark - previous});
        previous = mark;
    }
    return numbered;
}

std::optional<std::pair<std::int64_t, std::int64_t>> SharedStopwatch::lapExtremes() const {
    const auto numbered = numberedLaps();
    if (numbered.size() < 2) return std::nullopt;
    // Strict comparisons keep the lowest number among equal lengths.
    const Lap* shortest = &numbered.front();
    // Both pointers lead into `numbered`, which must not grow while they are in use. Lengths 30,
    // 45 and 5 give the pair (3, 2).
    const Lap* longest = &numbered.front();
    for (const auto& lap : numbered) {
        if (lap.length < shortest->length) shortest = &lap;
        if (lap.length > longest->length) longest = &lap;
    }
    if (shortest->length == longest->length) return std::nullopt;
    return std::pair(shortest->number, longest->number);
}

std::optional<Date> SharedStopwatch::tickAnchor(double step) const {
    // Written as a negated comparison so that a NaN step is refused along with zero and negative
    // ones.
    if (!startedAt || !(step > 0)) return std::nullopt;
    // The first change of this run comes when the total reaches a multiple of step: with 2.3
    // banked and a step of 1 that is 0.7 seconds after the start. The anchor does not depend on
    // now and may lie in the past; later changes follow it at whole steps.
    return *startedAt + (std::ceil(banked / step) * step - banked) + 0.005;
}

std::string SharedStopwatch::format(double elapsed, Precision precision, const NumberLocale& locale) {
    // Hundredths held inside the 64-bit range: a stored 1e300 still writes.
    const std::int64_t h = saturatedInteger(std::max(elapsed, 0.0) * 100);
    const std::int64_t s = h / 100;
    char text[96];
    // 359999 hundredths are 59:59.99, the last time written without hours. From 360000 on the
    // hours shape is used and the precision no longer matters: 3661.5 seconds give "1:01:01".
    if (h > 359999) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
        return text;
    }
    // Minutes come straight from the hundredths, 6000 to the minute: 65.5 seconds are 6550, which
    // gives 1, then 05, then 50 as the fraction.
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(h / 6000), static_cast<long long>(s % 60));
    std::string result = text;
    if (precision == Precision::hundredths) {
        std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(h % 100));
        result += locale.decimalSeparator() + text;
    }
    return result;
}

std::vector<std::string> SharedStopwatch::sampleTexts(Precision precision, const NumberLocale& locale) {
    std::string first = "00:00";
    if (precision == Precision::hundredths) first += locale.decimalSeparator() + "00";
    // Both shapes are returned because the one with hours has no fraction, so which is wider
    // depends on the precision and the separator.
    return {first, "0:00:00"};
}

std::optional<SharedStopwatches> SharedStopwatches::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedStopwatches value;
    value.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    std::set<platform::UUID> seen;
    for (auto& stopwatch :
         platform::lenientList<SharedStopwatch>(member(json, "stopwatches"), SharedStopwatch::fromJson))
        if (seen.insert(stopwatch.id).second) value.stopwatches.push_back(std::move(stopwatch));
    value.imported = textListFromJson(member(json, "imported")).value_or(std::vector<std::string>{});
    return value;
}

Json SharedStopwatches::toJson() const {
    return Json{{"version", version}, {"stopwatches", recordsJson(stopwatches)}, {"imported", imported}};
}

// Returns a copy, so editing it does not alter the list.
SharedStopwatch SharedStopwatches::stopwatch(const platform::UUID& id) const {
    for (const auto& stopwatch : stopwatches)
        if (stopwatch.id == id) return stopwatch;
    return SharedStopwatch(id);
}

// The list is searched after the callback has run, so no iterator is held across it. A stopwatch
// that was not listed and is still idle afterwards leaves the list as it was.
void SharedStopwatches::change(const platform::UUID& id, const std::function<void(SharedStopwatch&)>& change) {
    SharedStopwatch copy = stopwatch(id);
    change(copy);
    auto found =
        std::find_if(stopwatches.begin(), stopwatches.end(), [&](const SharedStopwatch& s) { return s.id == id; });
    if (found != stopwatches.end()) {
        if (copy.isIdle())
            stopwatches.erase(found);
        else
            *found = std::move(copy);
    } else if (!copy.isIdle()) {
        stopwatches.push_back(std::move(copy));
    }
}

// The result may carry another id than the one asked for, so an action on what is shown has to use
// the id of the returned stopwatch.
SharedStopwatch SharedStopwatches::shown(const platform::UUID& id) const {
    SharedStopwatch own = stopwatch(id);
    if (!own.isIdle()) return own;
    const SharedStopwatch* latestRunning = nullptr;
    const SharedStopwatch* lastOther = nullptr;
    for (const auto& other : stopwatches) {
        // Reading a document does not filter out idle entries, so they are passed over here.
        if (other.id == id || other.isIdle()) continue;
        lastOther = &other;
        // The latest start wins among running ones, and on a tie the one listed first. If none
        // runs, the last other entry in list order is taken.
        if (other.isRunning() && (!latestRunning || *other.startedAt > *latestRunning->startedAt))
            latestRunning = &other;
    }
    if (latestRunning) return *latestRunning;
    if (lastOther) return *lastOther;
    return own;
}

void SharedStopwatches::importVesk(const std::vector<VeskWidgetRecord>& records, const std::string& appID) {
    for (const auto& record : records) {
        if (record.kind != "stopwatch") continue;
        if (std::any_of(stopwatches.begin(), stopwatches.end(),
                        [&](const SharedStopwatch& s) { return s.id == record.id || s.ownerWidget == record.id; }))
            continue;
        auto run = record.options.find("run");
        if (run == record.options.end()) continue;
        // The sibling's run: optional keys of strict types.
        auto json = parseSharedJson(run->second);
        if (!json || !json->is_object()) continue;
        const Json& started = member(*json, "startedAt");
        const Json& banked = member(*json, "banked");
        const Json& laps = member(*json, "laps");
        // Absent values are accepted, but one of the wrong type rejects the whole record, unlike
        // SharedStopwatch::fromJson, which falls back to defaults.
        if (!(started.is_null() || started.is_number()) || !(banked.is_null() || banked.is_number())) continue;
        if (!laps.is_null() &&
            !(laps.is_array() && std::all_of(laps.begin(), laps.end(), [](const Json& e) { return e.is_number(); })))
            continue;
        SharedStopwatch stopwatch(record.id, dateFromJson(started), std::max(numberFromJson(banked).value_or(0), 0.0),
                                  laps.is_null() ? std::vector<double>{} : laps.get<std::vector<double>>(), record.id);
        // An idle run is not added, in keeping with the rule that change applies.
        if (!stopwatch.isIdle()) stopwatches.push_back(std::move(stopwatch));
    }
    if (std::find(imported.begin(), imported.end(), appID) == imported.end()) imported.push_back(appID);
}

}  // namespace pellucor::kit
