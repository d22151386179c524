/*
 * Converts between Cairo's premultiplied ARGB32 words and straight RGBA bytes, and makes
 * thumbnails of PNG files. A thumbnail is read into a surface already scaled, then goes through
 * the same conversion as other surfaces. Both directions copy the pixels, so the result does not
 * depend on the source staying alive.
 */
#include "platform/render/image_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/render/scaled_png_reader.h"

namespace pellucor::platform::render {

ui::Image imageFromSurface(cairo_surface_t* surface) {
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // Cairo keeps premultiplied native-endian words.
    auto pixels = std::make_shared<std::vector<unsigned char>>(std::size_t(w) * h * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            unsigned a = p >> 24;
            // Divides alpha out, rounding to nearest: colour 64 at alpha 128 gives 128. Alpha 0
            // would divide by zero, so it gives black.
            auto straight = [a](unsigned c) { return a ? static_cast<unsigned char>((c * 255 + a / 2) / a) : 0; };
            unsigned char* out = &(*pixels)[(std::size_t(y) * w + x) * 4];
            out[0] = straight((p >> 16) & 0xff);
            out[1] = straight((p >> 8) & 0xff);
            out[2] = straight(p & 0xff);
            out[3] = static_cast<unsigned char>(a);
        }
    }
    return ui::Image::bitmap({double(w), double(h)}, std::move(pixels));
}

cairo_surface_t* surfaceFromPixels(const std::vector<unsigned char>& rgba, int width, int height) {
    // Dividing the size avoids a product that could overflow. For 3 by 2 pixels, 24 bytes give 2
    // rows and pass, 23 give 1 and fail; surplus bytes are ignored.
    if (width <= 0 || height <= 0 || rgba.size() / 4 / std::size_t(width) < std::size_t(height)) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dst + y * stride);
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgba[(std::size_t(y) * width + x) * 4];
            unsigned a = p[3];
            // Adding 127 rounds to nearest, and the result cannot exceed alpha, as premultiplied
            // pixels require.
            auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

std::optional<ui::Image> thumbnailOfImageFile(const std::string& path, int maxPixelSize) {
    std::error_code ec;
    // With the error code passed in, a failed lookup counts as no regular file instead of
    // throwing.
    if (maxPixelSize < 1 || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto thumbnail = ScaledPngReader::read(path, [maxPixelSize](Size source) {
        // A 4000 by 1000 source with a limit of 256 gets the factor 0.064 and becomes 256 by 64.
        // Very thin images keep at least one pixel on the short side.
        const double factor = std::min(1.0, maxPixelSize / std::max(source.width, source.height));
        return Size{std::max(1.0, std::round(source.width * factor)),
                    std::max(1.0, std::round(source.height * factor))};
    });
    if (!thumbnail) return std::nullopt;
    return imageFromSurface(thumbnail.get());
}

}  // namespace pellucor::platform::render
