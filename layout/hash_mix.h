#pragma once

// Feeds one value's hash into a running seed, for records hashed field by field.

#include <cstddef>

namespace pellucor {

inline void hashMix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace pellucor
