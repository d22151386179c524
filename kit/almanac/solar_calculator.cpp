/*
 * Finds the Sun's apparent position at an instant, and the solar noon and crossings of a local
 * day, from declination and true solar time. The day is worked out in a fixed order: noon is
 * settled first, the hour angle at noon then decides between a normal and a polar day, and only a
 * normal day has its two crossings refined. Angles are degrees except the declination, which
 * arrives in radians.
 */
#include "kit/almanac/solar_calculator.h"

#include <algorithm>
#include <cmath>

#include "kit/almanac/astronomy_math.h"
#include "kit/almanac/local_day.h"
#include "kit/almanac/solar_coordinates.h"

namespace pellucor {

using astronomy::degrees;
using astronomy::radians;
using platform::Date;

namespace {

// cos(90.833°): the zenith of sunrise and sunset.
constexpr double cosSunriseZenith = -0.01453808050249674;

double sunriseHourAngleCosine(double latitude, double declination) {
    const double phi = radians(latitude);
    return cosSunriseZenith / (std::cos(phi) * std::cos(declination)) - std::tan(phi) * std::tan(declination);
}

// Seconds from `date` to the Sun's meridian passage, by the hour angle there.
double secondsPastNoon(Date date, double longitude) {
    const auto sun = SolarCoordinates::at(date);
    // Four minutes of solar time make one degree and one degree makes 240 seconds: 780 minutes is
    // 195 − 180 = 15°, so 3600 seconds past noon.
    return (SolarCoordinates::trueSolarMinutes(date, sun.equationOfTime, longitude) / 4 - 180) * 240;
}

// One crossing, refined from a first guess; `side` is −1 for sunrise and +1
// for sunset.
std::optional<Date> refineCrossing(Date guess, double latitude, double longitude, double side) {
    Date t = guess;
    for (int pass = 0; pass < 4; ++pass) {
        const auto sun = SolarCoordinates::at(t);
        const double x = sunriseHourAngleCosine(latitude, sun.declination);
        // The declination shifts between passes, so a crossing that existed at noon can vanish
        // here; it is then left empty.
        if (!std::isfinite(x) || std::abs(x) > 1) return std::nullopt;
        const double omega = degrees(std::acos(x));
        const double s = SolarCoordinates::trueSolarMinutes(t, sun.equationOfTime, longitude);
        double d = (s / 4 - 180) - side * omega;
        // Solar time wraps at midnight, so a late sunset can look a turn away: −179.5 − 179 =
        // −358.5 becomes 1.5.
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        t = t - d * 240;
        // Tested after the step, so the last correction, under half a second, is already in t.
        if (std::abs(d) < 0.002) break;
    }
    return t;
}

}  // namespace

double SolarCalculator::refraction(double elevation) {
    // Written as a negation so that a value that is not a number also gives 0.
    if (!(elevation <= 85)) return 0;
    const double t = std::tan(radians(elevation));
    if (elevation > 5) return (58.1 / t - 0.07 / std::pow(t, 3) + 0.000086 / std::pow(t, 5)) / 3600;
    // Around the horizon the tangent goes through zero, so a polynomial replaces the division.
    if (elevation > -0.575)
        return (1735 + elevation * (-518.2 + elevation * (103.4 + elevation * (-12.79 + 0.711 * elevation)))) / 3600;
    return (-20.772 / t) / 3600;
}

std::optional<SkyPosition> SolarCalculator::position(Date date, double latitude, double longitude) {
    if (!std::isfinite(date.unixTime()) || !std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
    const auto sun = SolarCoordinates::at(date);
    const double delta = sun.declination;
    const double s = SolarCoordinates::trueSolarMinutes(date, sun.equationOfTime, longitude);
    const double hourAngle = s / 4 - 180;
    const double phi = radians(latitude);
    const double cosZenith = std::clamp(
        std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(radians(hourAngle)), -1.0, 1.0);
    const double zenith = std::acos(cosZenith);

    // At a pole, or with the Sun at the zenith or nadir, the divisor below vanishes and this
    // default bearing stays.
    double azimuth = latitude >= 0 ? 180 : 0;
    const double k = std::sin(zenith) * std::cos(phi);
    if (std::abs(k) > 0.000000001) {
        const double a =
            degrees(std::acos(std::clamp((std::sin(phi) * std::cos(zenith) - std::sin(delta)) / k, -1.0, 1.0)));
        // The arccosine cannot tell east from west, so the hour angle's sign does: 60° off south
        // is 240 in the afternoon and 120 in the morning.
        azimuth = hourAngle > 0 ? std::fmod(a + 180, 360.0) : std::fmod(540 - a, 360.0);
    }
    const double elevation = 90 - degrees(zenith);
    return SkyPosition{elevation + refraction(elevation), azimuth};
}

std::optional<SolarDay> SolarCalculator::day(Date date, std::string_view zone, double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
    const auto local = LocalDay::containing(date, zone);
    if (!local) return std::nullopt;

    SolarDay day;
    day.start = local->start;
    day.end = local->end;
    Date noon = day.start + (day.end - day.start) / 2;
    // The first pass moves at most half a day, to the nearest meridian passage; the later ones
    // take the equation of time at the improved instant.
    for (int pass = 0; pass < 3; ++pass)
        noon = noon - secondsPastNoon(noon, longitude);
    day.solarNoon = noon;

    // The hour angle's cosine decides the kind, not the signs of latitude
    // and declination: within 0.833° of the equator the Sun on the far side
    // still clears the horizon at a pole.
    const double x = sunriseHourAngleCosine(latitude, SolarCoordinates::at(noon).declination);
    // Not a number fails both comparisons below and would otherwise pass as a normal day.
    if (std::isnan(x)) return std::nullopt;
    if (x < -1) {
        day.kind = SolarDay::Kind::polarDay;
        return day;
    }
    if (x > 1) {
        day.kind = SolarDay::Kind::polarNight;
        return day;
    }
    const double omega0 = degrees(std::acos(x));
    // An hour angle of 90° places the first guesses 21600 seconds, six hours, either side of noon.
    day.sunrise = refineCrossing(noon - 240 * omega0, latitude, longitude, -1);
    day.sunset = refineCrossing(noon + 240 * omega0, latitude, longitude, +1);
    return day;
}

}  // namespace pellucor
