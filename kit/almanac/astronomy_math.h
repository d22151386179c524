#pragma once

// The almanac's shared arithmetic: degrees and radians with one value of π,
// instants as Julian Days (universal time, no correction to dynamical time),
// and the C library's floating remainder brought onto a positive range.

#include <cmath>

#include "platform/foundation/date.h"

namespace pellucor::astronomy {

inline constexpr double pi = 3.141592653589793;

inline double radians(double degrees) { return degrees * pi / 180.0; }
inline double degrees(double radians) { return radians * 180.0 / pi; }

inline double julianDay(platform::Date date) { return date.unixTime() / 86400.0 + 2440587.5; }
inline double julianCenturies(platform::Date date) { return (julianDay(date) - 2451545.0) / 36525.0; }
inline platform::Date dateOfJulianDay(double julianDay) {
    return platform::Date::fromUnixTime((julianDay - 2440587.5) * 86400.0);
}

// Remainder by `modulus`, plus `modulus` when negative.
inline double positiveRemainder(double value, double modulus) {
    double remainder = std::fmod(value, modulus);
    return remainder < 0 ? remainder + modulus : remainder;
}

}  // namespace pellucor::astronomy
