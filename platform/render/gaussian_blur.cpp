/*
 * Blurs a region of a premultiplied ARGB32 image, or adjusts its colours, working directly on the
 * pixel words. A small radius is blurred at full size; a wide one on a shrunken average of the
 * region, which Cairo then stretches back over it. Either way the pixels are split into planes,
 * run three times through a row pass and a column pass, and packed again. Regions must lie inside
 * the image, as nothing here cuts them to it. Direct writes are followed by a dirty mark, so that
 * Cairo takes notice of them.
 */
#include "platform/render/gaussian_blur.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pellucor::platform::render {

namespace {
// The blur works on the region split into four planes of one channel each,
// so that the column passes run along whole rows of one plane at a time and
// the compiler can vectorise them. Dividing by the box width is a multiply by
// its reciprocal in 2^-24 steps (255 · 2^24 still fits 32 bits).
struct Planes {
    int width = 0, height = 0;
    // Plane 0 holds the lowest byte of each word (blue) and plane 3 the highest (alpha), one byte
    // value per entry.
    std::vector<uint16_t> data[4];
    uint16_t* row(int c, int y) { return data[c].data() + std::size_t(y) * width; }
};

// Replaces each pixel by the mean of the 2r + 1 around it in its row, sliding a running sum along
// instead of adding up the box anew. The width must be at least 1, or the clamped indices have no
// valid range.
__attribute__((optimize("O3"))) void boxRows(Planes& p, int r, std::vector<uint16_t>& line) {
    const uint32_t n = 2 * r + 1, inverse = (1u << 24) / n;
    line.resize(p.width);
    for (int c = 0; c < 4; ++c) {
        for (int y = 0; y < p.height; ++y) {
            uint16_t* row = p.row(c, y);
            // The sum later subtracts values that the row has already overwritten, so it reads
            // from a copy.
            std::copy(row, row + p.width, line.begin());
            uint32_t sum = 0;
            // Past the ends the edge pixel repeats: with r = 2 the first sum takes pixel 0 three
            // times.
            for (int i = -r; i <= r; ++i)
                sum += line[std::clamp(i, 0, p.width - 1)];
            for (int x = 0; x < p.width; ++x) {
                // Adding 2^23, half a unit, rounds to nearest: with n = 3 a sum of 32 gives 11.
                row[x] = uint16_t((sum * inverse + (1u << 23)) >> 24);
                sum += line[std::min(x + r + 1, p.width - 1)];
                sum -= line[std::max(x - r, 0)];
            }
        }
    }
}

// The same mean taken vertically: `sums` holds one running sum per column, and after each output
// row the row entering the box is added and the one leaving it dropped.
__attribute__((optimize("O3"))) void boxColumns(Planes& p, int r, std::vector<uint16_t>& copy,
                                                std::vector<uint32_t>& sums) {
    const uint32_t n = 2 * r + 1, inverse = (1u << 24) / n;
    const int w = p.width, h = p.height;
    for (int c = 0; c < 4; ++c) {
        copy.assign(p.data[c].begin(), p.data[c].end());
        // Rows above the top or below the bottom read as the edge row, like the repeated pixels in
        // `boxRows`.
        auto src = [&](int y) { return copy.data() + std::size_t(std::clamp(y, 0, h - 1)) * w; };
        sums.assign(w, 0);
        uint32_t* s = sums.data();
        for (int i = -r; i <= r; ++i) {
            const uint16_t* in = src(i);
            for (int x = 0; x < w; ++x)
                s[x] += in[x];
        }
        for (int y = 0; y < h; ++y) {
            uint16_t* out = p.row(c, y);
            const uint16_t* add = src(y + r + 1);
            const uint16_t* sub = src(y - r);
            for (int x = 0; x < w; ++x) {
                out[x] = uint16_t((s[x] * inverse + (1u << 23)) >> 24);
                s[x] += add[x];
                s[x] -= sub[x];
            }
        }
    }
}

// Expects a positive size and a surface already flushed; marking it dirty is left to the caller.
__attribute__((optimize("O3"))) void blurInPlace(cairo_surface_t* surface, int x0, int y0, int width, int height,
                                                 double radius) {
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride32 = cairo_image_surface_get_stride(surface) / 4;
    uint32_t* base = reinterpret_cast<uint32_t*>(data) + std::size_t(y0) * stride32 + x0;
    // Three box passes of this width give a gaussian of standard deviation ~radius/2,
    // which is how blur radii are meant.
    double sigma = radius / 2;
    // Three boxes of width n have a joint variance of (n² - 1) / 4, so n = sqrt(4 · sigma² + 1)
    // and r = (n - 1) / 2. A radius of 10 means sigma 5 and r = 4.52, rounded to 5. The minimum of
    // 1 makes even a tiny radius blur a little.
    int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    Planes p;
    p.width = width;
    p.height = height;
    for (auto& plane : p.data)
        plane.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = base + std::size_t(y) * stride32;
        for (int c = 0; c < 4; ++c) {
            uint16_t* out = p.row(c, y);
            for (int x = 0; x < width; ++x)
                out[x] = uint16_t((in[x] >> (8 * c)) & 0xff);
        }
    }
    std::vector<uint16_t> line, copy;
    std::vector<uint32_t> sums;
    // Premultiplied colour does not exceed its alpha, and since all planes are averaged and
    // rounded alike, that still holds after each pass.
    for (int pass = 0; pass < 3; ++pass) {
        boxRows(p, r, line);
        boxColumns(p, r, copy, sums);
    }
    for (int y = 0; y < height; ++y) {
        uint32_t* out = base + std::size_t(y) * stride32;
        // Means of byte values stay within 255, so they can be packed without masking.
        const uint16_t *b = p.row(0, y), *g = p.row(1, y), *rr = p.row(2, y), *a = p.row(3, y);
        for (int x = 0; x < width; ++x)
            out[x] = uint32_t(b[x]) | (uint32_t(g[x]) << 8) | (uint32_t(rr[x]) << 16) | (uint32_t(a[x]) << 24);
    }
}
}  // namespace

// Saturation 0 gives grey and 1 keeps the colours' distance from it; brightness is a fraction of
// full scale, negative to darken. The position counts in image pixels, whatever the surface's
// device offset.
void adjustColors(cairo_surface_t* surface, int x0, int y0, int width, int height, double brightness,
                  double saturation) {
    if (width <= 0 || height <= 0) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = y0; y < y0 + height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = x0; x < x0 + width; ++x) {
            uint32_t v = row[x];
            double a = (v >> 24) & 0xff;
            if (a == 0) continue;
            double c[3] = {double((v >> 16) & 0xff), double((v >> 8) & 0xff), double(v & 0xff)};
            // The Rec. 709 weights sum to 1, so a grey pixel's luma is its own value and
            // saturation leaves it alone.
            double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
            for (double& ch : c) {
                // The channels are premultiplied, so the shift is scaled by alpha: brightness 0.1
                // adds 25.5 at alpha 255 but 12.8 at 128.
                ch = luma + (ch - luma) * saturation + brightness * a;
                // Colour above alpha would not be a valid premultiplied pixel.
                ch = std::clamp(ch, 0.0, a);
            }
            row[x] = (uint32_t(a) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
}

void gaussianBlur(cairo_surface_t* surface, int x, int y, int width, int height, double radius) {
    if (radius <= 0 || width <= 0 || height <= 0) return;
    cairo_surface_flush(surface);
    // A wide blur loses nothing at a lower resolution: blur a copy shrunk by
    // `k` and stretch it back.
    int k = std::clamp(static_cast<int>(radius / 8), 1, 8);
    // `k` stays 1 below radius 16, becomes 2 there and reaches 8 at 64. A region less than 4k
    // pixels wide or high would shrink to almost nothing, so it is blurred at full size.
    if (k == 1 || width < 4 * k || height < 4 * k) {
        blurInPlace(surface, x, y, width, height, radius);
        cairo_surface_mark_dirty(surface);
        return;
    }
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(surface, &ox, &oy);
    // Cairo drawing is shifted by the device offset but direct pixel access is not; with it at
    // zero, `x` and `y` mean the same pixels in both. It is put back at the end.
    cairo_surface_set_device_offset(surface, 0, 0);
    // Rounded up so that a partial block gets a pixel too: 33 pixels with k = 2 make 17.
    int sw = (width + k - 1) / k, sh = (height + k - 1) / k;
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    {
        // Each small pixel is the average of its k × k block (clamped at the edges).
        const unsigned char* src = cairo_image_surface_get_data(surface);
        int stride32 = cairo_image_surface_get_stride(surface) / 4;
        const uint32_t* base = reinterpret_cast<const uint32_t*>(src) + std::size_t(y) * stride32 + x;
        unsigned char* dst = cairo_image_surface_get_data(small);
        int dstride32 = cairo_image_surface_get_stride(small) / 4;
        std::vector<uint32_t> sums(std::size_t(sw) * 4);
        for (int by = 0; by < sh; ++by) {
            std::fill(sums.begin(), sums.end(), 0);
            int y0 = by * k, y1 = std::min(height, y0 + k);
            for (int yy = y0; yy < y1; ++yy) {
                const uint32_t* row = base + std::size_t(yy) * stride32;
                for (int bx = 0; bx < sw; ++bx) {
                    uint32_t* sum = &sums[std::size_t(bx) * 4];
                    for (int xx = bx * k, end = std::min(width, xx + k); xx < end; ++xx) {
                        uint32_t v = row[xx];
                        sum[0] += v & 0xff;
                        sum[1] += (v >> 8) & 0xff;
                        sum[2] += (v >> 16) & 0xff;
                        sum[3] += v >> 24;
                    }
                }
            }
            uint32_t* out = reinterpret_cast<uint32_t*>(dst) + std::size_t(by) * dstride32;
            for (int bx = 0; bx < sw; ++bx) {
                // Blocks at the right and bottom edges may be cut short, so the divisor is the
                // number of pixels really summed.
                uint32_t count = uint32_t((y1 - y0) * (std::min(width, (bx + 1) * k) - bx * k));
                const uint32_t* sum = &sums[std::size_t(bx) * 4];
                out[bx] =
                    (sum[0] / count) | ((sum[1] / count) << 8) | ((sum[2] / count) << 16) | ((sum[3] / count) << 24);
            }
        }
    }
    cairo_surface_mark_dirty(small);
    // One small pixel spans `k` full ones, so the radius shrinks by the same factor.
    blurInPlace(small, 0, 0, sw, sh, radius / k);
    cairo_surface_mark_dirty(small);
    cairo_t* up = cairo_create(surface);
    // Clipped before scaling, in full-size pixels: the stretched copy can be larger than the
    // region when its size is no multiple of `k`.
    cairo_rectangle(up, x, y, width, height);
    cairo_clip(up);
    cairo_translate(up, x, y);
    cairo_scale(up, k, k);
    cairo_set_source_surface(up, small, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(up), CAIRO_FILTER_BILINEAR);
    // Without padding, bilinear sampling would mix in transparency along the region's border.
    cairo_pattern_set_extend(cairo_get_source(up), CAIRO_EXTEND_PAD);
    // The blurred pixels must replace the sharp ones; drawn over them, translucent parts would let
    // the old image show through.
    cairo_set_operator(up, CAIRO_OPERATOR_SOURCE);
    cairo_paint(up);
    cairo_destroy(up);
    cairo_surface_destroy(small);
    cairo_surface_flush(surface);
    cairo_surface_set_device_offset(surface, ox, oy);
}

}  // namespace pellucor::platform::render
