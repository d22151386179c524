/*
 * Compares two pictures of equal size channel by channel, and judges a drawing against a reference
 * PNG. The public functions check that the sizes agree before handing both surfaces to one shared
 * loop, which reads their memory directly. The verdict is a string that is empty when the pictures
 * match closely enough.
 */
#include "platform/render/picture_difference.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pellucor::platform::render {

namespace {

// Both surfaces must be images of four bytes a pixel and at least `width` by `height`; nothing is
// checked here.
PictureDifference differenceOf(cairo_surface_t* a, cairo_surface_t* b, int width, int height) {
    // Cairo may still hold drawing back, so it must be flushed before the bytes are read.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    // Rows may be padded differently in the two surfaces, so each is stepped by its own stride.
    int strideA = cairo_image_surface_get_stride(a), strideB = cairo_image_surface_get_stride(b);
    PictureDifference d;
    long total = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 4; ++x) {
            int diff = std::abs(int(pa[y * strideA + x]) - int(pb[y * strideB + x]));
            total += diff;
            // A difference of 24 is let pass, 25 counts.
            d.differingChannels += diff > 24;
            d.largestDifference = std::max(d.largestDifference, diff);
        }
    }
    // Widened before multiplying, so that the product is not worked out in `int`.
    d.channels = long(width) * height * 4;
    d.meanDifference = d.channels ? double(total) / d.channels : 0;
    return d;
}

}  // namespace

std::optional<PictureDifference> differenceFromPng(const Canvas& canvas, const std::string& referencePath) {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> ref(
        cairo_image_surface_create_from_png(referencePath.c_str()), cairo_surface_destroy);
    // Cairo reports an unreadable file through the surface's status, not a null pointer, so the
    // status is asked before the size.
    if (cairo_surface_status(ref.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(ref.get()) != canvas.pixelWidth() ||
        cairo_image_surface_get_height(ref.get()) != canvas.pixelHeight()) {
        return std::nullopt;
    }
    return differenceOf(ref.get(), canvas.surface(), canvas.pixelWidth(), canvas.pixelHeight());
}

std::optional<PictureDifference> differenceBetween(const Canvas& a, const Canvas& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return std::nullopt;
    return differenceOf(a.surface(), b.surface(), a.pixelWidth(), a.pixelHeight());
}

std::string mismatchWithReference(const Canvas& canvas, const std::string& referencePath) {
    // With the variable set, the drawing first replaces the reference and is then compared with
    // the file just written, so the reading back is tested too.
    if (std::getenv("PELLUCOR_WRITE_REFERENCES") && !canvas.writePng(referencePath))
        return "cannot write " + referencePath;
    const auto difference = differenceFromPng(canvas, referencePath);
    if (!difference) return "cannot read " + referencePath + " at the drawing's size";
    const double share = double(difference->differingChannels) / double(difference->channels);
    // Both limits must hold: the mean catches a slight shift everywhere, the share a strong change
    // in a small place. A picture of 100 by 100 has 40000 channels, so 79 may be off but not 80.
    if (difference->meanDifference < 1.0 && share < 0.002) return {};
    return referencePath + ": mean difference " + std::to_string(difference->meanDifference) + ", " +
           std::to_string(share * 100) + " % of channels off";
}

}  // namespace pellucor::platform::render
