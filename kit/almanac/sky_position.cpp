/*
 * Folds a compass bearing into a signed angle: 350 from north gives −10, and 90 from south gives
 * −90.
 */
#include "kit/almanac/sky_position.h"

#include <cmath>

namespace pellucor {

double SkyPosition::relativeAzimuth(bool fromSouth) const {
    double value = std::fmod(azimuth - (fromSouth ? 180.0 : 0.0), 360.0);
    if (value > 180) value -= 360;
    if (value <= -180) value += 360;
    return value;
}

}  // namespace pellucor
