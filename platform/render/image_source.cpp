#include "platform/render/image_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace pellucor::platform::render {

ui::Image imageFromSurface(cairo_surface_t* surface) {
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

std::optional<ui::Image> thumbnailOfImageFile(const std::string& path, int maxPixelSize) {
    std::error_code ec;
    if (maxPixelSize < 1 || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> source(
        cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    int w = cairo_image_surface_get_width(source.get()), h = cairo_image_surface_get_height(source.get());
    if (w <= 0 || h <= 0) return std::nullopt;
    double factor = std::min(1.0, double(maxPixelSize) / std::max(w, h));
    int tw = std::max(1, int(std::lround(w * factor))), th = std::max(1, int(std::lround(h * factor)));
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> thumb(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th), cairo_surface_destroy);
    cairo_t* cr = cairo_create(thumb.get());
    cairo_scale(cr, double(tw) / w, double(th) / h);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return imageFromSurface(thumb.get());
}

}  // namespace pellucor::platform::render
