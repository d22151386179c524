#pragma once

// The Sun's course at one place: its day (sunrise, sunset, solar noon or a
// polar kind) for the local day that contains an instant, and its apparent
// position at any instant. Latitude north and longitude east positive, in
// degrees. Inputs that are not finite give no result.

#include <optional>
#include <string_view>

#include "kit/almanac/sky_position.h"
#include "kit/almanac/solar_day.h"

namespace pellucor {

struct SolarCalculator {
    SolarCalculator() = delete;

    // The Sun's altitude at sunrise and sunset, degrees.
    static constexpr double standardAltitude = -0.833;

    // `zone` is an IANA name; an unknown one counts as UTC.
    static std::optional<SolarDay> day(platform::Date date, std::string_view zone, double latitude, double longitude);
    static std::optional<SkyPosition> position(platform::Date date, double latitude, double longitude);

    // Degrees added by refraction to a geometric elevation.
    static double refraction(double elevation);
};

}  // namespace pellucor
