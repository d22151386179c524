/*
 * Places the subsolar point from the Sun's declination and the UTC clock, then derives shading
 * values for a map from it. Daylight, night and twilight all start from the one geometric
 * altitude, so they stay consistent with each other for a given place.
 */
#include "kit/almanac/subsolar_point.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/almanac/astronomy_math.h"
#include "kit/almanac/solar_coordinates.h"

namespace pellucor {

using astronomy::radians;

SubsolarPoint::SubsolarPoint(double latitude, double longitude, double equationOfTime)
    : latitude(latitude), longitude(normalizedLongitude(longitude)), equationOfTime(equationOfTime) {}

SubsolarPoint::SubsolarPoint(platform::Date date) {
    // A point built this way compares unequal even to itself, since not a number never equals
    // anything.
    if (!std::isfinite(date.unixTime())) {
        latitude = longitude = equationOfTime = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const auto sun = SolarCoordinates::at(date);
    latitude = astronomy::degrees(sun.declination);
    const double hours = astronomy::positiveRemainder(date.unixTime() / 3600.0, 24.0);
    // The Sun moves 15° west an hour: with a zero equation of time, 12 hours gives longitude 0 and
    // 18 hours gives −90.
    longitude = normalizedLongitude(-15 * (sun.equationOfTime / 60 + hours - 12));
    equationOfTime = sun.equationOfTime;
}

double SubsolarPoint::normalizedLongitude(double degrees) {
    // The range is half open: 190 becomes −170, and 180 itself becomes −180.
    return astronomy::positiveRemainder(degrees + 180, 360.0) - 180;
}

double SubsolarPoint::sunAltitude(double placeLatitude, double placeLongitude) const {
    const double phi = radians(placeLatitude), phiS = radians(latitude);
    const double c =
        std::clamp(std::sin(phi) * std::sin(phiS) +
                       std::cos(phi) * std::cos(phiS) * std::cos(radians(placeLongitude) - radians(longitude)),
                   -1.0, 1.0);
    return astronomy::degrees(std::asin(c));
}

bool SubsolarPoint::isDaylight(double placeLatitude, double placeLongitude) const {
    return sunAltitude(placeLatitude, placeLongitude) > standardAltitude;
}

double SubsolarPoint::nightFactor(double placeLatitude, double placeLongitude) const {
    // The divisor is the span from −0.833 to −18. Halfway, at −9.4165°, b and the result are both
    // 0.5; the cubic flattens the curve at both ends.
    const double b = std::clamp((-0.833 - sunAltitude(placeLatitude, placeLongitude)) / 17.167, 0.0, 1.0);
    return b * b * (3 - 2 * b);
}

double SubsolarPoint::twilightGlow(double placeLatitude, double placeLongitude) const {
    // The distance from −3° is scaled by the half width: −0.75° gives u = 0.5 and a glow of 0.75²
    // = 0.5625.
    const double u = std::abs(sunAltitude(placeLatitude, placeLongitude) + 3) / 4.5;
    return u < 1 ? std::pow(1 - u * u, 2) : 0;
}

}  // namespace pellucor
