#pragma once

// One countdown timer of the shared "timers" document. Nothing ticks: a
// running timer stores only its end date and every application derives the
// time left from it, so a timer keeps counting while no application is
// open. Operations take the current time and never read the clock; a
// refused one gives false and changes nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/shared/shared_json.h"
#include "layout/raw_value_enum.h"
#include "platform/foundation/date.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

enum class SharedTimerPhaseCase : std::uint8_t { running, paused, finished };

class SharedTimerPhase : public RawValueEnum<SharedTimerPhase, SharedTimerPhaseCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum SharedTimerPhaseCase;
    static constexpr auto rawValues = rawValueTable<SharedTimerPhaseCase>({
        {running, "running"},
        {paused, "paused"},
        {finished, "finished"},
    });
};

struct SharedTimer {
    using Phase = SharedTimerPhase;
    // A running timer this close to its end counts as due.
    static constexpr double dueTolerance = 0.01;

    platform::UUID id;
    std::optional<std::string> label;
    double initialDuration = 0;
    double duration = 0;
    Phase phase = Phase::running;
    std::optional<platform::Date> endDate;
    std::optional<double> pausedRemaining;
    platform::Date createdAt;
    std::optional<platform::Date> finishedAt;
    std::optional<platform::UUID> ownerWidget;
    std::optional<std::string> ringer;

    SharedTimer() = default;
    // A running timer of `duration` from `now`; the duration is not tested.
    SharedTimer(std::optional<std::string> label, double duration, platform::Date now,
                std::optional<platform::UUID> ownerWidget = std::nullopt, platform::UUID id = platform::UUID::random());

    // None only when the element has no UUID "id"; the rest falls back.
    static std::optional<SharedTimer> fromJson(const Json& json);
    Json toJson() const;

    bool isValid() const;
    bool isStale(platform::Date now) const;
    bool isDue(platform::Date now) const;
    bool isStandalone() const { return !ownerWidget; }

    // Finished, then running by end, then paused newest first; then id text.
    static bool displayOrder(const SharedTimer& lhs, const SharedTimer& rhs);

    bool pause(platform::Date now);
    bool resume(platform::Date now);
    bool restart(platform::Date now);
    bool finishIfDue(platform::Date now, std::optional<std::string> ringer);
    // `cap`: the most time that may be left afterwards.
    bool extend(double amount, platform::Date now, double cap);
    // `minimum`: the least time that must be left afterwards.
    bool shorten(double amount, platform::Date now, double minimum);

    // Readings for display.
    double remaining(platform::Date now) const;
    double overrun(platform::Date now) const;
    double progress(platform::Date now) const;
    std::int64_t remainingSeconds(platform::Date now) const;
    std::int64_t overrunSeconds(platform::Date now) const;
    // "4:59", "1:00:00", or "+0:12" past the end.
    std::string text(platform::Date now) const;
    static std::string format(std::int64_t seconds);

    friend bool operator==(const SharedTimer&, const SharedTimer&) = default;
};

}  // namespace pellucor::kit
