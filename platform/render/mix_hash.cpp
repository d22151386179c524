/*
 * Folds the pixels of a box into a running 64-bit hash. The box's corners go in first, then four
 * lanes seeded from the hash run over the rows, and at the end the lanes are folded back in one
 * after another. Whether a mask applies is settled once per call by choosing the template
 * instance.
 */
#include "platform/render/mix_hash.h"

#include <cstddef>
#include <cstring>

namespace pellucor::platform::render {

namespace {

// Four lanes of two pixels each, so that the multiplications overlap. Kept
// scalar: 64-bit products do not vectorise, and shuffling them costs more.
template <bool masked>
__attribute__((optimize("O3", "no-tree-vectorize"))) void mixRows(std::uint64_t (&lanes)[4], const unsigned char* data,
                                                                  int stride, const PixelBox& box, std::uint32_t mask) {
    // Odd, so multiplying by it modulo 2^64 can be undone and merges no two lane values.
    constexpr std::uint64_t step = 0x100000001b3ull;
    // A 64-bit word holds two pixels, so the mask is repeated: 0xff000000 becomes
    // 0xff000000ff000000.
    const std::uint64_t pairMask = std::uint64_t(mask) << 32 | mask;
    // In locals: the rows are read through bytes, which could alias the lanes.
    std::uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    const int n = box.x1 - box.x0;
    for (int y = box.y0; y < box.y1; ++y) {
        // Nothing is clipped here: the box must lie within the image.
        const unsigned char* row = data + std::size_t(y) * stride + std::size_t(box.x0) * 4;
        int x = 0;
        for (; x + 8 <= n; x += 8) {
            std::uint64_t w[4];
            // Copied rather than read through a cast pointer, which would break the alignment and
            // aliasing rules.
            std::memcpy(w, row + std::size_t(x) * 4, sizeof w);
            if (masked) {
                for (auto& v : w)
                    v &= pairMask;
            }
            a = (a ^ w[0]) * step;
            b = (b ^ w[1]) * step;
            c = (c ^ w[2]) * step;
            d = (d ^ w[3]) * step;
        }
        // What is left of a row goes through the first lane alone: a row of 19 pixels takes two
        // rounds of eight, then three single steps.
        for (; x < n; ++x) {
            std::uint32_t p;
            std::memcpy(&p, row + std::size_t(x) * 4, sizeof p);
            a = (a ^ (masked ? p & mask : p)) * step;
        }
    }
    lanes[0] = a, lanes[1] = b, lanes[2] = c, lanes[3] = d;
}

}  // namespace

std::uint64_t mixPixels(std::uint64_t h, const unsigned char* data, int stride, const PixelBox& box,
                        std::uint32_t mask) {
    // With the corners mixed in, equal pixels at another place give another key. The casts to 32
    // bits keep a negative coordinate from spreading its sign over the other half. An empty box
    // still changes the hash this way.
    h = mixHash(mixHash(h, std::uint64_t(std::uint32_t(box.x0)) << 32 | std::uint32_t(box.y0)),
                std::uint64_t(std::uint32_t(box.x1)) << 32 | std::uint32_t(box.y1));
    if (box.empty()) return h;
    std::uint64_t lanes[4] = {h, h + 1, h + 2, h + 3};
    if (mask == 0xffffffffu) {
        mixRows<false>(lanes, data, stride, box, mask);
    } else {
        mixRows<true>(lanes, data, stride, box, mask);
    }
    for (std::uint64_t lane : lanes)
        h = mixHash(h, lane);
    return h;
}

}  // namespace pellucor::platform::render
