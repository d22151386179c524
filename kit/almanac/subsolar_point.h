#pragma once

// The point on the Earth where the Sun stands at the zenith, and what
// follows from it for any place: the Sun's altitude there, daylight, and
// smooth night and twilight factors for shading a map.

#include "platform/foundation/date.h"

namespace pellucor {

struct SubsolarPoint {
    static constexpr double standardAltitude = -0.833;
    static constexpr double nightAltitude = -18.0;

    double latitude = 0;
    double longitude = 0;       // [−180, 180)
    double equationOfTime = 0;  // minutes

    SubsolarPoint() = default;
    SubsolarPoint(double latitude, double longitude, double equationOfTime);
    // The point at an instant; all fields are not a number for an instant
    // that is not finite.
    explicit SubsolarPoint(platform::Date date);

    static double normalizedLongitude(double degrees);

    // Geometric altitude in degrees, without refraction.
    double sunAltitude(double latitude, double longitude) const;
    bool isDaylight(double latitude, double longitude) const;
    // 0 in daylight to 1 from −18° down.
    double nightFactor(double latitude, double longitude) const;
    // 1 at −3°, falling to 0 at −7.5° and +1.5°.
    double twilightGlow(double latitude, double longitude) const;

    friend bool operator==(const SubsolarPoint&, const SubsolarPoint&) = default;
};

}  // namespace pellucor
