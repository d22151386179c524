#pragma once

// One breathing exercise, fixed by its start, its pattern and its number of
// breaths; and what a view shows of it at any instant. Nothing is stored:
// the moment follows from the time alone.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/almanac/breathing_pattern.h"
#include "platform/foundation/date.h"

namespace pellucor {

struct BreathingSession {
    static constexpr int minuteChoices[] = {1, 3, 5};

    platform::Date start;
    BreathingPattern pattern = BreathingPattern::box;
    std::int64_t breaths = 1;

    BreathingSession(platform::Date start, BreathingPattern pattern, std::int64_t minutes);

    // Seconds: the last breath ends with its exhale, without a final empty hold.
    double duration() const;
    platform::Date end() const { return start + duration(); }
    // Elapsed seconds at which the next step begins, never past the end.
    double nextChange(double elapsed) const;

    friend bool operator==(const BreathingSession&, const BreathingSession&) = default;
};

struct BreathingMoment {
    static constexpr double rest = 0.45;

    std::optional<BreathingStep::Kind> step;
    double fullness = rest;
    double left = 0;
    int count = 0;
    int secondsLeft = 0;

    BreathingMoment() = default;
    BreathingMoment(const std::optional<BreathingSession>& session, platform::Date date);

    bool isActive() const { return step.has_value(); }
    std::string_view caption() const;
    std::string_view instruction() const;

    friend bool operator==(const BreathingMoment&, const BreathingMoment&) = default;
};

}  // namespace pellucor
