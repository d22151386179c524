#pragma once

// The one hash of the drawing's keys: subtree signatures, clips, backdrops,
// kept shapes and pixels. Two values that collide are a stale picture, so
// each value is mixed in whole, 64 bits at a time, with no allocation. Runs
// of pixels go four lanes at once through a cheaper step and are folded with
// the full mix: what they key (a blurred layer) is compared pixel for pixel
// before it is used again.

#include <bit>
#include <cstdint>

#include "platform/render/pixel_box.h"

namespace pellucor::platform::render {

constexpr std::uint64_t mixHash(std::uint64_t h, std::uint64_t v) {
    h ^= v * 0x9e3779b97f4a7c15ull;
    h = (h ^ (h >> 31)) * 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 29);
}

// Both zeros draw the same.
constexpr std::uint64_t mixHash(std::uint64_t h, double v) {
    return mixHash(h, v == 0 ? std::uint64_t(0) : std::bit_cast<std::uint64_t>(v));
}

// The pixels of `box` in an ARGB32 image (rows `stride` bytes apart), each
// masked with `mask` first (0xff000000: the alpha alone).
std::uint64_t mixPixels(std::uint64_t h, const unsigned char* data, int stride, const PixelBox& box,
                        std::uint32_t mask = 0xffffffffu);

}  // namespace pellucor::platform::render
