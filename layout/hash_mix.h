#pragma once

// Feeds one more field into a running seed, for records hashed field by field.

#include <cstddef>
#include <functional>

namespace pellucor {

inline void hashMix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
void hashMix(std::size_t& seed, const T& value) {
    hashMix(seed, std::hash<T>{}(value));
}

}  // namespace pellucor
