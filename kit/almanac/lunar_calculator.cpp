#include "kit/almanac/lunar_calculator.h"

#include <algorithm>
#include <array>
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

// The series' arguments at an instant, in radians, with its days since
// J2000.0.
struct MoonArguments {
    double d, L, Mm, F, D, M;
    explicit MoonArguments(Date date)
        : d(date.unixTime() / 86400.0 + 2440587.5 - 2451545.0),
          L(radians(218.316 + 13.176396 * d)),
          Mm(radians(134.963 + 13.064993 * d)),
          F(radians(93.272 + 13.22935 * d)),
          D(radians(297.85 + 12.190749 * d)),
          M(radians(357.529 + 0.98560028 * d)) {}
};

EquatorialMoon equatorialMoon(Date date) {
    const auto [d, L, Mm, F, D, M] = MoonArguments(date);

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
struct MoonObserver {
    double phi, sinPhi, cosPhi, longitude;
    MoonObserver(double latitude, double longitude)
        : phi(radians(latitude)), sinPhi(std::sin(phi)), cosPhi(std::cos(phi)), longitude(longitude) {}
};

double moonHourAngle(const EquatorialMoon& moon, const MoonObserver& observer) {
    const double siderealTime = radians(280.46061837 + 360.98564736629 * moon.d + observer.longitude);
    return siderealTime - moon.rightAscension;
}

double moonAltitude(const EquatorialMoon& moon, const MoonObserver& observer, double H) {
    return std::asin(observer.sinPhi * std::sin(moon.declination) +
                     observer.cosPhi * std::cos(moon.declination) * std::cos(H));
}

double moonClearance(Date date, const MoonObserver& observer) {
    const auto moon = equatorialMoon(date);
    const double standardAltitude = 0.7275 * std::asin(earthRadius / moon.distance) - 0.009890780871051866;
    return moonAltitude(moon, observer, moonHourAngle(moon, observer)) - standardAltitude;
}

// The clearance's sign through a day, cheaply: sin(altitude) less the sine
// of the standard altitude has the clearance's sign and at most its size,
// and needs only the Moon's right ascension, the sine and cosine of its
// declination and the sine of its standard altitude, each smooth over a
// day and fitted by a Chebyshev series through a few exact positions.
// Where the fitted value is within the fit's error bound of zero, the exact
// clearance decides, so every sign is the exact one.
// cos(π k (j + ½) / n): the Chebyshev nodes (k = 1) and the weights that
// turn values at them into coefficients.
struct ChebyshevTable {
    static constexpr int nodes = 7;
    std::array<std::array<double, nodes>, nodes> cosines{};
    ChebyshevTable() {
        for (int k = 0; k < nodes; ++k)
            for (int j = 0; j < nodes; ++j)
                cosines[k][j] = std::cos(pi * k * (j + 0.5) / nodes);
    }
    static const ChebyshevTable& shared() {
        static const ChebyshevTable table;
        return table;
    }
};

class FittedDayClearance {
  public:
    static constexpr int nodes = ChebyshevTable::nodes;

    FittedDayClearance(Date start, Date end, const MoonObserver& observer)
        : observer_(observer), middle_(start + (end - start) / 2), half_((end - start) / 2) {
        const auto& table = ChebyshevTable::shared();
        std::array<std::array<double, 4>, nodes> values{};
        for (int j = 0; j < nodes; ++j)
            values[j] = fittedQuantities(middle_ + half_ * table.cosines[1][j]);
        // Node j runs backward in time; the right ascension is made
        // continuous from the latest node on.
        for (int j = nodes - 2; j >= 0; --j) {
            while (values[j][0] - values[j + 1][0] > pi)
                values[j][0] -= 2 * pi;
            while (values[j][0] - values[j + 1][0] < -pi)
                values[j][0] += 2 * pi;
        }
        for (int quantity = 0; quantity < 4; ++quantity)
            for (int k = 0; k < nodes; ++k) {
                double sum = 0;
                for (int j = 0; j < nodes; ++j)
                    sum += values[j][quantity] * table.cosines[k][j];
                coefficients_[k][quantity] = 2.0 / nodes * sum;
            }
    }

    double fitted(Date date) const {
        const double sinceMiddle = date - middle_;
        const double u = half_ > 0 ? sinceMiddle / half_ : 0;
        const auto [rightAscension, sinDeclination, cosDeclination, sinStandard] = series(u);
        const double d = date.unixTime() / 86400.0 + 2440587.5 - 2451545.0;
        const double H = radians(280.46061837 + 360.98564736629 * d + observer_.longitude) - rightAscension;
        return observer_.sinPhi * sinDeclination + observer_.cosPhi * cosDeclination * std::cos(H) - sinStandard;
    }

    static double exact(Date date, const MoonObserver& observer) {
        const auto moon = equatorialMoon(date);
        const double standardAltitude = 0.7275 * std::asin(earthRadius / moon.distance) - 0.009890780871051866;
        return std::sin(moonAltitude(moon, observer, moonHourAngle(moon, observer))) - std::sin(standardAltitude);
    }

    struct Reading {
        bool up;
        double least;  // at most |clearance|
    };
    Reading at(Date date) const {
        const double value = fitted(date);
        if (std::fabs(value) > LunarCalculator::fitErrorBound)
            return {value >= 0, std::fabs(value) - LunarCalculator::fitErrorBound};
        const double clearance = moonClearance(date, observer_);
        return {clearance >= 0, std::fabs(clearance)};
    }

  private:
    // The Moon's right ascension, the sine and cosine of its declination and
    // the sine of its standard altitude, as equatorialMoon gives them but
    // with the multiple angles by their sum formulas and the declination
    // never leaving its sine: a quarter of the library calls, the same
    // values to a few units in the last place, far inside the fit's bound.
    static std::array<double, 4> fittedQuantities(Date date) {
        const auto [d, L, Mm, F, D, M] = MoonArguments(date);
        const double sinMm = std::sin(Mm), cosMm = std::cos(Mm);
        const double sinF = std::sin(F), cosF = std::cos(F);
        const double sinD = std::sin(D), cosD = std::cos(D);
        const double sin2D = 2 * sinD * cosD, cos2D = cosD * cosD - sinD * sinD;
        const double sin2DMm = sin2D * cosMm - cos2D * sinMm, cos2DMm = cos2D * cosMm + sin2D * sinMm;
        const double lambda = L + radians(6.289 * sinMm + 1.274 * sin2DMm + 0.658 * sin2D + 0.214 * 2 * sinMm * cosMm -
                                          0.186 * std::sin(M) - 0.114 * 2 * sinF * cosF);
        const double beta = radians(5.128 * sinF + 0.28 * (sinMm * cosF + cosMm * sinF) +
                                    0.277 * (sinMm * cosF - cosMm * sinF) + 0.173 * (sin2D * cosF - cos2D * sinF));
        const double distance = 385001 - 20905 * cosMm - 3699 * cos2DMm - 2956 * cos2D;
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double sinBeta = std::sin(beta), cosBeta = std::cos(beta);
        const double rightAscension =
            std::atan2(sinLambda * cosObliquity - sinBeta / cosBeta * sinObliquity, cosLambda);
        const double sinDeclination = sinBeta * cosObliquity + cosBeta * sinObliquity * sinLambda;
        const double standardAltitude = 0.7275 * std::asin(earthRadius / distance) - 0.009890780871051866;
        return {rightAscension, sinDeclination, std::sqrt(1 - sinDeclination * sinDeclination),
                std::sin(standardAltitude)};
    }

    // Clenshaw's sums of the four series side by side.
    std::array<double, 4> series(double u) const {
        std::array<double, 4> next{}, afterNext{}, sum{};
        for (int k = nodes - 1; k >= 1; --k) {
            for (int q = 0; q < 4; ++q) {
                const double value = coefficients_[k][q] + 2 * u * next[q] - afterNext[q];
                afterNext[q] = next[q];
                next[q] = value;
            }
        }
        for (int q = 0; q < 4; ++q)
            sum[q] = coefficients_[0][q] / 2 + u * next[q] - afterNext[q];
        return sum;
    }

    MoonObserver observer_;
    Date middle_;
    double half_;
    std::array<std::array<double, 4>, nodes> coefficients_{};
};

}  // namespace

double LunarCalculator::largestFitError(Date start, Date end, double latitude, double longitude, int samples) {
    const MoonObserver observer(latitude, longitude);
    const FittedDayClearance fit(start, end, observer);
    double largest = 0;
    for (int i = 0; i <= samples; ++i) {
        const Date at = start + (end - start) * i / samples;
        largest = std::max(largest, std::fabs(fit.fitted(at) - FittedDayClearance::exact(at, observer)));
    }
    return largest;
}

double LunarCalculator::horizonClearance(Date date, double latitude, double longitude) {
    return moonClearance(date, MoonObserver(latitude, longitude));
}

std::optional<SkyPosition> LunarCalculator::position(Date date, double latitude, double longitude) {
    if (!std::isfinite(date.unixTime()) || !std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
    const MoonObserver observer(latitude, longitude);
    const auto moon = equatorialMoon(date);
    const double H = moonHourAngle(moon, observer);
    const double geocentric = moonAltitude(moon, observer, H);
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
    const MoonObserver observer(latitude, longitude);

    LunarDay day;
    day.start = local->start;
    day.end = local->end;
    const FittedDayClearance clearance(day.start, day.end, observer);
    const auto first = clearance.at(day.start);
    Date previous = day.start;
    bool previousUp = first.up;
    // Until then no sample can differ in sign from the last one taken: the
    // clearance would have to change faster than it can.
    auto vouchedUntil = [](Date sampled, double least) { return sampled + least / clearanceRateBound; };
    Date sameSignUntil = vouchedUntil(day.start, first.least);
    while (previous < day.end) {
        if (day.moonrise && day.moonset) break;
        const Date next = std::min(previous + sampleStep, day.end);
        if (next < sameSignUntil) {
            previous = next;
            continue;
        }
        const auto reading = clearance.at(next);
        sameSignUntil = vouchedUntil(next, reading.least);
        if (previousUp != reading.up) {
            Date lo = previous, hi = next;
            const bool hiUp = reading.up;
            for (int i = 0; i < bisections; ++i) {
                const Date mid = lo + (hi - lo) / 2;
                if (clearance.at(mid).up == hiUp)
                    hi = mid;
                else
                    lo = mid;
            }
            const Date instant = lo + (hi - lo) / 2;
            auto& kept = hiUp ? day.moonrise : day.moonset;
            if (!kept) kept = instant;
        }
        previous = next;
        previousUp = reading.up;
    }
    day.isUpAllDay = !day.moonrise && !day.moonset && first.up;
    return day;
}

}  // namespace pellucor
