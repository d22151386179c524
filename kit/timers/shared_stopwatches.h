#pragma once

// The shared "stopwatches" document. Nothing ticks: a running stopwatch
// stores when its current run began and the time banked by earlier runs,
// so every application computes the same elapsed time. The list holds only
// running and paused stopwatches: a change that leaves one idle removes it.
// Read leniently: a stopwatch without a UUID id is dropped, a repeated id
// keeps its first stopwatch, lap marks that go backwards are dropped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/shared/shared_json.h"
#include "kit/shared/vesk_widget_record.h"
#include "kit/timers/number_locale.h"
#include "platform/foundation/date.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

struct SharedStopwatch {
    enum class Precision { seconds, hundredths };
    // Elapsed time is held at most this (some 31 million years): stored
    // times are outside input, and a sum that reached infinity could never
    // be written back, so the stopwatch could never be paused or lapped.
    static constexpr double longestElapsed = 1e15;
    struct Lap {
        std::int64_t number = 0;
        double length = 0;
        friend bool operator==(const Lap&, const Lap&) = default;
    };

    platform::UUID id;
    std::optional<platform::Date> startedAt;
    double banked = 0;
    std::vector<double> laps;
    std::optional<platform::UUID> ownerWidget;

    SharedStopwatch() = default;
    explicit SharedStopwatch(platform::UUID id, std::optional<platform::Date> startedAt = std::nullopt,
                             double banked = 0, std::vector<double> laps = {},
                             std::optional<platform::UUID> ownerWidget = std::nullopt)
        : id(id), startedAt(startedAt), banked(banked), laps(std::move(laps)), ownerWidget(ownerWidget) {}

    static std::optional<SharedStopwatch> fromJson(const Json& json);
    Json toJson() const;

    bool isIdle() const { return !startedAt && banked == 0 && laps.empty(); }
    bool isRunning() const { return startedAt.has_value(); }
    // Banked time and the current run, at most `longestElapsed`.
    double elapsed(platform::Date now) const;
    double currentLap(platform::Date now) const;

    void toggle(platform::Date now);
    void lap(platform::Date now);
    void reset();

    std::vector<Lap> numberedLaps() const;
    // (shortest, longest) lap numbers; none unless the lengths differ.
    std::optional<std::pair<std::int64_t, std::int64_t>> lapExtremes() const;
    // When a display in units of `step` next changes, 5 ms after it.
    std::optional<platform::Date> tickAnchor(double step) const;

    // "1:05", "1:05.43" in hundredths (cut, never rounded), "1:01:01".
    static std::string format(double elapsed, Precision precision, const NumberLocale& locale = {});
    // Zero-digit texts of the widest shapes, to reserve room.
    static std::vector<std::string> sampleTexts(Precision precision, const NumberLocale& locale = {});

    friend bool operator==(const SharedStopwatch&, const SharedStopwatch&) = default;
};

class SharedStopwatches {
  public:
    static constexpr std::string_view documentName = "stopwatches";
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<SharedStopwatch> stopwatches;
    std::vector<std::string> imported;

    SharedStopwatches() = default;
    SharedStopwatches(std::vector<SharedStopwatch> stopwatches, std::vector<std::string> imported)
        : stopwatches(std::move(stopwatches)), imported(std::move(imported)) {}

    static std::optional<SharedStopwatches> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedStopwatches&, const SharedStopwatches&) = default;

    // The stored stopwatch, else an idle one with that id (not added).
    SharedStopwatch stopwatch(const platform::UUID& id) const;
    void change(const platform::UUID& id, const std::function<void(SharedStopwatch&)>& change);
    // What a widget of that id shows: its own, else the latest started or
    // last paused other.
    SharedStopwatch shown(const platform::UUID& id) const;

    // The sibling's stopwatch widgets, each once; records `appID`.
    void importVesk(const std::vector<VeskWidgetRecord>& records, const std::string& appID);
};

}  // namespace pellucor::kit
