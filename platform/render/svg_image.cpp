#include "platform/render/svg_image.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>
#include <vector>

namespace pellucor::platform::render {

namespace {
// Larger than any picture a view should hold in memory.
constexpr double largestSide = 8192;
}  // namespace

std::optional<ui::Image> decodeSvgImage(std::string_view text) {
    if (text.empty()) return std::nullopt;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    std::unique_ptr<RsvgHandle, void (*)(gpointer)> owner(handle, g_object_unref);
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || !(width >= 1) || !(height >= 1) ||
        width > largestSide || height > largestSide) {
        return std::nullopt;
    }
    int w = static_cast<int>(std::lround(width)), h = static_cast<int>(std::lround(height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, double(w), double(h)};
    bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    if (!drawn) {
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_surface_flush(surface);
    // Cairo keeps premultiplied native-endian words; the view layer straight RGBA.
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
    cairo_surface_destroy(surface);
    return ui::Image::bitmap({double(w), double(h)}, std::move(pixels));
}

}  // namespace pellucor::platform::render
