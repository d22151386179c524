#pragma once

// The Moon's course at one place, from a short lunar series and the local
// sidereal time: rise and set over a local day, found by sampling the
// altitude every ten minutes and bisecting each crossing, and the apparent
// position at any instant. Inputs that are not finite give no result.
// A sample far from the horizon vouches for the samples after it that the
// Moon cannot reach the horizon by: those are skipped, with the same result.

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

    // The Moon's altitude above the altitude at which its upper limb
    // touches the horizon (parallax and refraction allowed for), in
    // radians: the sign says whether it is up.
    static double horizonClearance(platform::Date date, double latitude, double longitude);
    // Most the clearance changes in a second, anywhere: the sky turns
    // 0.2437° a minute at most against the Moon (351° a day, the sidereal
    // day less the Moon's slowest motion), its declination moves 0.005° a
    // minute at most, and its parallax less; 0.30° a minute leaves a fifth
    // in hand.
    static constexpr double clearanceRateBound = 0.30 * 3.14159265358979323846 / 180 / 60;

    // The scan reads the clearance's sign from a fit of the Moon's place
    // over the day, good to this much (in the sine of the altitude); nearer
    // zero than that the exact clearance decides. The fit is far better
    // (largestFitError over a day's samples).
    static constexpr double fitErrorBound = 1e-7;
    static double largestFitError(platform::Date start, platform::Date end, double latitude, double longitude,
                                  int samples);
};

}  // namespace pellucor
