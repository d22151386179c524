/*
 * Renders SVG text with librsvg into a Cairo surface at the document's own pixel size and turns
 * that into a view-layer image, or gives none when the text does not parse, has no usable size or
 * fails to render.
 */
#include "platform/render/svg_image.h"

#include "platform/render/image_source.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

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
    // Releases the handle on every return below; the surface is freed by hand on each path.
    std::unique_ptr<RsvgHandle, void (*)(gpointer)> owner(handle, g_object_unref);
    double width = 0, height = 0;
    // Sizes that cannot be worked out in pixels are refused, and the negated comparisons also
    // catch NaN.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || !(width >= 1) || !(height >= 1) ||
        width > largestSide || height > largestSide) {
        return std::nullopt;
    }
    int w = static_cast<int>(std::lround(width)), h = static_cast<int>(std::lround(height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // Uses the rounded size, so a 24.4-point-wide drawing is fitted to exactly 24 pixels.
    RsvgRectangle viewport{0, 0, double(w), double(h)};
    bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    if (!drawn) {
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    ui::Image image = imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace pellucor::platform::render
