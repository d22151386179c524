#pragma once

// The Sun's declination and the equation of time at an instant, by the
// low-accuracy solar series (apparent longitude, nutation in longitude and
// obliquity by their leading terms). Shared by the solar day and the
// subsolar point, which must agree to the last bit.

#include "platform/foundation/date.h"

namespace pellucor {

struct SolarCoordinates {
    double declination = 0;     // radians
    double equationOfTime = 0;  // minutes, apparent minus mean solar time

    static SolarCoordinates at(platform::Date date);

    // True solar time at a longitude (degrees east), in minutes of [0, 1440).
    static double trueSolarMinutes(platform::Date date, double equationOfTime, double longitude);
};

}  // namespace pellucor
