#pragma once

// An accessory's charge from its power source's capacities: current × 100
// ÷ maximum (a maximum below 1 counts as 1), truncated, then clamped to
// 0...100. Wide enough that no capacity the system reports overflows.

#include <algorithm>
#include <cstdint>

namespace pellucor::kit {

inline std::int64_t capacityPercent(std::int64_t current, std::int64_t maximum) {
    __int128 percent = static_cast<__int128>(current) * 100 / std::max<std::int64_t>(maximum, 1);
    return static_cast<std::int64_t>(std::clamp<__int128>(percent, 0, 100));
}

}  // namespace pellucor::kit
