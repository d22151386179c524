/*
 * Derives the length of daylight from the kind and the crossings, and translates kinds to text and
 * back through one shared table, so the two directions cannot disagree.
 */
#include "kit/almanac/solar_day.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pellucor {

namespace {

constexpr std::array<std::pair<SolarDay::Kind, std::string_view>, 3> kindNames{{
    {SolarDay::Kind::normal, "normal"},
    {SolarDay::Kind::polarDay, "polarDay"},
    {SolarDay::Kind::polarNight, "polarNight"},
}};

}  // namespace

double SolarDay::dayLength() const {
    switch (kind) {
        case Kind::polarDay:
            return end - start;
        case Kind::polarNight:
            return 0;
        case Kind::normal:
            break;
    }
    // A normal day may still lack a crossing, because each one is refined separately and can fail.
    if (!sunrise || !sunset) return 0;
    return std::max(0.0, *sunset - *sunrise);
}

std::string_view SolarDay::rawValue(Kind kind) {
    for (const auto& [each, name] : kindNames)
        if (each == kind) return name;
    return {};
}

std::optional<SolarDay::Kind> SolarDay::kindFromRawValue(std::string_view text) {
    // The match is exact, including case.
    for (const auto& [each, name] : kindNames)
        if (name == text) return each;
    return std::nullopt;
}

}  // namespace pellucor
