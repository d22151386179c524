#include "platform/render/picture_difference.h"

#include <cairo.h>

#include <cstdlib>
#include <memory>

namespace pellucor::platform::render {

std::optional<PictureDifference> differenceFromPng(const Canvas& canvas, const std::string& referencePath) {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> ref(
        cairo_image_surface_create_from_png(referencePath.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(ref.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(ref.get()) != canvas.pixelWidth() ||
        cairo_image_surface_get_height(ref.get()) != canvas.pixelHeight()) {
        return std::nullopt;
    }
    cairo_surface_flush(canvas.surface());
    const unsigned char* a = cairo_image_surface_get_data(ref.get());
    const unsigned char* b = cairo_image_surface_get_data(canvas.surface());
    int strideA = cairo_image_surface_get_stride(ref.get()), strideB = cairo_image_surface_get_stride(canvas.surface());
    PictureDifference d;
    long total = 0;
    for (int y = 0; y < canvas.pixelHeight(); ++y) {
        for (int x = 0; x < canvas.pixelWidth() * 4; ++x) {
            int diff = std::abs(int(a[y * strideA + x]) - int(b[y * strideB + x]));
            total += diff;
            d.differingChannels += diff > 24;
        }
    }
    d.channels = long(canvas.pixelWidth()) * canvas.pixelHeight() * 4;
    d.meanDifference = d.channels ? double(total) / d.channels : 0;
    return d;
}

std::string mismatchWithReference(const Canvas& canvas, const std::string& referencePath) {
    if (std::getenv("PELLUCOR_WRITE_REFERENCES") && !canvas.writePng(referencePath))
        return "cannot write " + referencePath;
    const auto difference = differenceFromPng(canvas, referencePath);
    if (!difference) return "cannot read " + referencePath + " at the drawing's size";
    const double share = double(difference->differingChannels) / double(difference->channels);
    if (difference->meanDifference < 1.0 && share < 0.002) return {};
    return referencePath + ": mean difference " + std::to_string(difference->meanDifference) + ", " +
           std::to_string(share * 100) + " % of channels off";
}

}  // namespace pellucor::platform::render
