#include "kit/almanac/lunar_calculator.h"

#include <algorithm>
#include <cmath>

#include "kit/almanac/astronomy_math.h"
#include "kit/almanac/local_day.h"

namespace pellucor {

using astronomy::pi;
using astronomy::radians;
using platform::Date;

namespace {

constexpr double earthRadius = 6378.14;  // km
constexpr double cosObliquity = 0.9174792233260962;
constexpr double sinObliquity = 0.39778370349342274;
constexpr double sampleStep = 600;  // seconds
constexpr int bisections = 12;

// Where the Moon stands among the stars at an instant.
struct EquatorialMoon {
    double d;               // days since J2000.0
    double rightAscension;  // radians
    double declination;     // radians
    double distance;        // km
};

EquatorialMoon equatorialMoon(Date date) {
    const double d = date.unixTime() / 86400.0 + 2440587.5 - 2451545.0;
    const double L = radians(218.316 + 13.176396 * d);
    const double Mm = radians(134.963 + 13.064993 * d);
    const double F = radians(93.272 + 13.22935 * d);
    const double D = radians(297.85 + 12.190749 * d);
    const double M = radians(357.529 + 0.98560028 * d);

    const double lambda = L + radians(6.289 * std::sin(Mm) + 1.274 * std::sin(2 * D - Mm) + 0.658 * std::sin(2 * D) +
                                      0.214 * std::sin(2 * Mm) - 0.186 * std::sin(M) - 0.114 * std::sin(2 * F));
    const double beta =
        radians(5.128 * std::sin(F) + 0.28 * std::sin(Mm + F) + 0.277 * std::sin(Mm - F) + 0.173 * std::sin(2 * D - F));
    const double distance = 385001 - 20905 * std::cos(Mm) - 3699 * std::cos(2 * D - Mm) - 2956 * std::cos(2 * D);

    const double rightAscension =
        std::atan2(std::sin(lambda) * cosObliquity - std::tan(beta) * sinObliquity, std::cos(lambda));
    const double declination =
        std::asin(std::sin(beta) * cosObliquity + std::cos(beta) * sinObliquity * std::sin(lambda));
    return {d, rightAscension, declination, distance};
}

// A place's latitude, its sine and cosine taken once for a day's samples.
struct Observer {
    double phi, sinPhi, cosPhi, longitude;
    Observer(double latitude, double longitude)
        : phi(radians(latitude)), sinPhi(std::sin(phi)), cosPhi(std::cos(phi)), longitude(longitude) {}
};

double hourAngle(const EquatorialMoon& moon, const Observer& observer) {
    const double siderealTime = radians(280.46061837 + 360.98564736629 * moon.d + observer.longitude);
    return siderealTime - moon.rightAscension;
}

double altitude(const EquatorialMoon& moon, const Observer& observer, double H) {
    return std::asin(observer.sinPhi * std::sin(moon.declination) +
                     observer.cosPhi * std::cos(moon.declination) * std::cos(H));
}

double clearance(Date date, const Observer& observer) {
    const auto moon = equatorialMoon(date);
    const double standardAltitude = 0.7275 * std::asin(earthRadius / moon.distance) - 0.009890780871051866;
    return altitude(moon, observer, hourAngle(moon, observer)) - standardAltitude;
}

}  // namespace

double LunarCalculator::horizonClearance(Date date, double latitude, double longitude) {
    return clearance(date, Observer(latitude, longitude));
}

std::optional<SkyPosition> LunarCalculator::position(Date date, double latitude, double longitude) {
    if (!std::isfinite(date.unixTime()) || !std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
    const Observer observer(latitude, longitude);
    const auto moon = equatorialMoon(date);
    const double H = hourAngle(moon, observer);
    const double geocentric = altitude(moon, observer, H);
    double azimuth =
        std::atan2(std::sin(H), std::cos(H) * observer.sinPhi - std::tan(moon.declination) * observer.cosPhi) + pi;
    if (azimuth < 0) azimuth += 2 * pi;
    if (azimuth >= 2 * pi) azimuth -= 2 * pi;
    const double parallax = std::asin(earthRadius / moon.distance);
    const double topocentric = geocentric - parallax * std::cos(geocentric);
    const double h = topocentric > 0 ? topocentric : 0;
    const double refraction = 0.0002967 / std::tan(h + 0.00312536 / (h + 0.08901179));
    return SkyPosition{(topocentric + refraction) * 180 / pi, azimuth * 180 / pi};
}

std::optional<LunarDay> LunarCalculator::day(Date date, std::string_view zone, double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
    const auto local = LocalDay::containing(date, zone);
    if (!local) return std::nullopt;
    const Observer observer(latitude, longitude);
    auto f = [&](Date t) { return clearance(t, observer); };

    LunarDay day;
    day.start = local->start;
    day.end = local->end;
    const double f0 = f(day.start);
    Date previous = day.start;
    double previousValue = f0;
    // Until then no sample can differ in sign from the last one taken: the
    // clearance would have to change faster than it can.
    auto vouchedUntil = [](Date sampled, double value) { return sampled + std::fabs(value) / clearanceRateBound; };
    Date sameSignUntil = vouchedUntil(day.start, f0);
    while (previous < day.end) {
        if (day.moonrise && day.moonset) break;
        const Date next = std::min(previous + sampleStep, day.end);
        if (next < sameSignUntil) {
            previous = next;
            continue;
        }
        const double nextValue = f(next);
        sameSignUntil = vouchedUntil(next, nextValue);
        if ((previousValue < 0) != (nextValue < 0)) {
            Date lo = previous, hi = next;
            const bool hiUp = nextValue >= 0;
            for (int i = 0; i < bisections; ++i) {
                const Date mid = lo + (hi - lo) / 2;
                if ((f(mid) >= 0) == hiUp)
                    hi = mid;
                else
                    lo = mid;
            }
            const Date instant = lo + (hi - lo) / 2;
            auto& kept = hiUp ? day.moonrise : day.moonset;
            if (!kept) kept = instant;
        }
        previous = next;
        previousValue = nextValue;
    }
    day.isUpAllDay = !day.moonrise && !day.moonset && f0 >= 0;
    return day;
}

}  // namespace pellucor
