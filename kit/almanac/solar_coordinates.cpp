/*
 * Evaluates the Sun's declination and equation of time as series in Julian centuries, and turns a
 * UTC instant into true solar time. The equation of time from the first step is an input to the
 * second. The series run in degrees and convert to radians only for the trigonometry.
 */
#include "kit/almanac/solar_coordinates.h"

#include <cmath>

#include "kit/almanac/astronomy_math.h"

namespace pellucor {

using astronomy::radians;

SolarCoordinates SolarCoordinates::at(platform::Date date) {
    const double T = astronomy::julianCenturies(date);
    const double L0 = std::fmod(280.46646 + T * (36000.76983 + 0.0003032 * T), 360.0);
    const double M = 357.52911 + T * (35999.05029 - 0.0001537 * T);
    const double e = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);
    const double C = std::sin(radians(M)) * (1.914602 - T * (0.004817 + 0.000014 * T)) +
                     std::sin(radians(2 * M)) * (0.019993 - 0.000101 * T) + 0.000289 * std::sin(radians(3 * M));
    const double omega = 125.04 - 1934.136 * T;
    const double lambda = L0 + C - 0.00569 - 0.00478 * std::sin(radians(omega));
    // Degrees, arcminutes and arcseconds are nested: at T = 0 the polynomial part is about
    // 23.4393°.
    const double epsilon = 23 + (26 + (21.448 - T * (46.815 + T * (0.00059 - 0.001813 * T))) / 60) / 60 +
                           0.00256 * std::cos(radians(omega));

    SolarCoordinates result;
    result.declination = std::asin(std::sin(radians(epsilon)) * std::sin(radians(lambda)));
    const double y = std::pow(std::tan(radians(epsilon) / 2), 2);
    const double l0 = radians(L0), m = radians(M);
    // The bracket is an angle in radians; four minutes to the degree make it minutes.
    result.equationOfTime =
        4 * astronomy::degrees(y * std::sin(2 * l0) - 2 * e * std::sin(m) + 4 * e * y * std::sin(m) * std::cos(2 * l0) -
                               0.5 * y * y * std::sin(4 * l0) - 1.25 * e * e * std::sin(2 * m));
    return result;
}

double SolarCoordinates::trueSolarMinutes(platform::Date date, double equationOfTime, double longitude) {
    const double utcMinutes = astronomy::positiveRemainder(date.unixTime() / 60.0, 1440.0);
    // The longitude can carry the sum past midnight: 1430 minutes at 30° east is 1550, which wraps
    // to 110.
    return astronomy::positiveRemainder(utcMinutes + equationOfTime + 4 * longitude, 1440.0);
}

}  // namespace pellucor
