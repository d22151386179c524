#pragma once

// The three paced-breathing patterns, each a fixed list of timed steps.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pellucor {

struct BreathingStep {
    enum class Kind { inhale, holdFull, exhale, holdEmpty };
    Kind kind = Kind::inhale;
    double seconds = 0;

    friend bool operator==(const BreathingStep&, const BreathingStep&) = default;
};

enum class BreathingPattern { box, relax, calm };

struct BreathingPatterns {
    BreathingPatterns() = delete;

    static std::span<const BreathingPattern> all();
    static std::string_view rawValue(BreathingPattern pattern);
    static std::optional<BreathingPattern> fromRawValue(std::string_view text);
    static std::string_view title(BreathingPattern pattern);
    static std::span<const BreathingStep> steps(BreathingPattern pattern);
    // Seconds of one breath.
    static double cycle(BreathingPattern pattern);
    // "4·7·8"
    static std::string rhythm(BreathingPattern pattern);
    // "In for 4, hold for 7, out for 8"
    static std::string summary(BreathingPattern pattern);
};

}  // namespace pellucor
