#pragma once

// The hash of the maps keyed by element identity. Identities are long paths
// that share their beginnings; every phase of every frame looks each one up,
// so they are hashed eight bytes at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pellucor::platform::ui {

struct IdentityHash {
    // Not noexcept: so the maps keep each node's hash and never compute it again.
    std::size_t operator()(std::string_view s) const {
        const std::uint64_t k = 0x9e3779b97f4a7c15ull;
        std::uint64_t h = s.size() * k;
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * k;
            h ^= h >> 32;
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, s.data() + i, s.size() - i);
        h = (h ^ tail) * k;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

template <typename T>
using IdentityMap = std::unordered_map<std::string, T, IdentityHash>;
using IdentitySet = std::unordered_set<std::string, IdentityHash>;

}  // namespace pellucor::platform::ui
