#pragma once

// The Sun's day at one place: the local day's bounds, sunrise, sunset and
// solar noon, or that the Sun stays up or down all day.

#include <optional>
#include <string_view>

#include "platform/foundation/date.h"

namespace pellucor {

struct SolarDay {
    enum class Kind { normal, polarDay, polarNight };

    platform::Date start;
    platform::Date end;
    std::optional<platform::Date> sunrise;
    std::optional<platform::Date> sunset;
    platform::Date solarNoon;
    Kind kind = Kind::normal;

    // Seconds of daylight: the whole local day on a polar day, none on a
    // polar night or when a crossing could not be placed.
    double dayLength() const;

    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view text);

    friend bool operator==(const SolarDay&, const SolarDay&) = default;
};

}  // namespace pellucor
