#pragma once

// Feeds one more field into a running hash, for records hashed field by field.

#include <cstddef>
#include <functional>

#include "layout/hash_mix.h"

namespace pellucor {

inline void hashCombine(std::size_t& seed, std::size_t value) { hashMix(seed, value); }

template <typename T>
void hashCombine(std::size_t& seed, const T& value) {
    hashMix(seed, std::hash<T>{}(value));
}

}  // namespace pellucor
