#pragma once

// Feeds a rectangle's stored origin and size into a running hash, for
// records that compare rectangles by their stored values.

#include <cstddef>
#include <functional>

#include "layout/hash_mix.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

inline void hashMixRect(std::size_t& seed, const Rect& rect) {
    // std::hash<double> already maps -0.0 and 0.0 alike, as equality does.
    hashMix(seed, std::hash<double>{}(rect.origin.x));
    hashMix(seed, std::hash<double>{}(rect.origin.y));
    hashMix(seed, std::hash<double>{}(rect.size.width));
    hashMix(seed, std::hash<double>{}(rect.size.height));
}

}  // namespace pellucor
