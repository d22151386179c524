/*
 * Keeps the breathing patterns in one constant table and derives everything else from it. The
 * private row lookup finds a pattern's entry by its enum value, and the raw value, title and steps
 * come straight from that entry. Cycle length, rhythm and summary are worked out afresh from the
 * steps on each call, so a changed step changes them all.
 */
#include "kit/almanac/breathing_pattern.h"

#include <array>
#include <vector>

namespace pellucor {

namespace {

using Kind = BreathingStep::Kind;

struct PatternRow {
    BreathingPattern pattern;
    std::string_view rawValue;
    std::string_view title;
    std::vector<BreathingStep> steps;
};

// Rows must stand in the enum's declaration order, because they are looked up by position. The
// table is static, so the views and spans handed out stay valid after the call returns.
const std::array<PatternRow, 3>& rows() {
    static const std::array<PatternRow, 3> table{{
        {BreathingPattern::box,
         "box",
         "Box",
         {{Kind::inhale, 4}, {Kind::holdFull, 4}, {Kind::exhale, 4}, {Kind::holdEmpty, 4}}},
        {BreathingPattern::relax, "relax", "Relax", {{Kind::inhale, 4}, {Kind::holdFull, 7}, {Kind::exhale, 8}}},
        {BreathingPattern::calm, "calm", "Calm", {{Kind::inhale, 5}, {Kind::exhale, 5}}},
    }};
    return table;
}

// Unchecked index: a value cast from outside the enum would read past the table.
const PatternRow& row(BreathingPattern pattern) { return rows()[static_cast<std::size_t>(pattern)]; }

constexpr std::array<BreathingPattern, 3> allPatterns{BreathingPattern::box, BreathingPattern::relax,
                                                      BreathingPattern::calm};

}  // namespace

std::span<const BreathingPattern> BreathingPatterns::all() { return allPatterns; }

std::string_view BreathingPatterns::rawValue(BreathingPattern pattern) { return row(pattern).rawValue; }

// The match is exact and case-sensitive: "box" reads, "Box" gives nothing.
std::optional<BreathingPattern> BreathingPatterns::fromRawValue(std::string_view text) {
    for (const auto& each : rows())
        if (each.rawValue == text) return each.pattern;
    return std::nullopt;
}

std::string_view BreathingPatterns::title(BreathingPattern pattern) { return row(pattern).title; }

std::span<const BreathingStep> BreathingPatterns::steps(BreathingPattern pattern) { return row(pattern).steps; }

double BreathingPatterns::cycle(BreathingPattern pattern) {
    double total = 0;
    for (const auto& step : steps(pattern))
        total += step.seconds;
    return total;
}

std::string BreathingPatterns::rhythm(BreathingPattern pattern) {
    std::string text;
    for (const auto& step : steps(pattern)) {
        if (!text.empty()) text += "\u00B7";
        // The cast drops any fraction, so a step of 4.5 seconds would read as 4.
        text += std::to_string(static_cast<long long>(step.seconds));
    }
    return text;
}

std::string BreathingPatterns::summary(BreathingPattern pattern) {
    std::string text;
    for (const auto& step : steps(pattern)) {
        if (!text.empty()) text += ", ";
        text += step.kind == Kind::inhale ? "in" : step.kind == Kind::exhale ? "out" : "hold";
        text += " for " + std::to_string(static_cast<long long>(step.seconds));
    }
    // Capitalises by ASCII offset, which needs a lower-case first letter, as all three step words
    // have.
    if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

}  // namespace pellucor
