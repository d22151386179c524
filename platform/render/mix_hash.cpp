#include "platform/render/mix_hash.h"

#include <cstddef>
#include <cstring>

namespace pellucor::platform::render {

__attribute__((optimize("O3"))) std::uint64_t mixPixels(std::uint64_t h, const unsigned char* data, int stride,
                                                        const PixelBox& box, std::uint32_t mask) {
    h = mixHash(mixHash(h, std::uint64_t(std::uint32_t(box.x0)) << 32 | std::uint32_t(box.y0)),
                std::uint64_t(std::uint32_t(box.x1)) << 32 | std::uint32_t(box.y1));
    if (box.empty()) return h;
    constexpr std::uint64_t step = 0x100000001b3ull;
    const std::uint64_t pairMask = std::uint64_t(mask) << 32 | mask;
    // Four lanes of two pixels each, so that the multiplications overlap.
    std::uint64_t lanes[4] = {h, h + 1, h + 2, h + 3};
    const int n = box.x1 - box.x0;
    for (int y = box.y0; y < box.y1; ++y) {
        const unsigned char* row = data + std::size_t(y) * stride + std::size_t(box.x0) * 4;
        int x = 0;
        for (; x + 8 <= n; x += 8) {
            std::uint64_t w[4];
            std::memcpy(w, row + std::size_t(x) * 4, sizeof w);
            for (int i = 0; i < 4; ++i)
                lanes[i] = (lanes[i] ^ (w[i] & pairMask)) * step;
        }
        for (; x < n; ++x) {
            std::uint32_t p;
            std::memcpy(&p, row + std::size_t(x) * 4, sizeof p);
            lanes[0] = (lanes[0] ^ (p & mask)) * step;
        }
    }
    for (std::uint64_t lane : lanes)
        h = mixHash(h, lane);
    return h;
}

}  // namespace pellucor::platform::render
