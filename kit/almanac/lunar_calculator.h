#pragma once

// The Moon's course at one place, from a short lunar series and the local
// sidereal time: rise and set over a local day, found by sampling the
// altitude every ten minutes and bisecting each crossing, and the apparent
// position at any instant. Inputs that are not finite give no result.

#include <optional>
#include <string_view>

#include "kit/almanac/lunar_day.h"
#include "kit/almanac/sky_position.h"

namespace pellucor {

struct LunarCalculator {
    LunarCalculator() = delete;

    // `zone` is an IANA name; an unknown one counts as UTC.
    static std::optional<LunarDay> day(platform::Date date, std::string_view zone, double latitude, double longitude);
    // Topocentric altitude with refraction, and azimuth in [0, 360).
    static std::optional<SkyPosition> position(platform::Date date, double latitude, double longitude);
};

}  // namespace pellucor
