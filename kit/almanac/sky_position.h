#pragma once

// Where a body stands in the sky: altitude above the horizon and a compass
// bearing (0 north, 90 east), both in degrees.

namespace pellucor {

struct SkyPosition {
    double altitude = 0;
    double azimuth = 0;

    // The bearing as a signed angle in (−180, 180], counted from north or,
    // with the flag, from south.
    double relativeAzimuth(bool fromSouth) const;

    friend bool operator==(const SkyPosition&, const SkyPosition&) = default;
};

}  // namespace pellucor
