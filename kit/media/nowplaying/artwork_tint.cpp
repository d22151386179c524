/*
 * Reduces an image to one weighted average colour and shapes such a colour into an accent.
 * dominantColor() lets cairo shrink the image to a small square and averages its pixels; accent()
 * goes to hue, saturation and brightness, limits the last two and converts back. The hue passes
 * through unchanged. Both give none when there is no usable colour.
 */
#include "kit/media/nowplaying/artwork_tint.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/render/image_source.h"

namespace pellucor::kit {

// For red 0.2, green 0.4, blue 0.8 the chroma is 0.6, saturation 0.75, and hue (0.2 - 0.4) / 0.6 +
// 4 = 3.67 sixths, stored as 0.61. Greys have no hue and keep 0; black also skips the division by
// its brightness.
HueSaturationBrightness HueSaturationBrightness::from(const platform::ui::RGBA& colour) {
    const double hi = std::max({colour.red, colour.green, colour.blue});
    const double lo = std::min({colour.red, colour.green, colour.blue});
    const double chroma = hi - lo;
    HueSaturationBrightness result;
    result.brightness = hi;
    result.saturation = hi > 0 ? chroma / hi : 0;
    result.alpha = colour.alpha;
    if (chroma > 0) {
        double hue = 0;
        if (hi == colour.red)
            hue = std::fmod((colour.green - colour.blue) / chroma + 6, 6);
        else if (hi == colour.green)
            hue = (colour.blue - colour.red) / chroma + 2;
        else
            hue = (colour.red - colour.green) / chroma + 4;
        result.hue = hue / 6;
    }
    return result;
}

// The inverse of from(). Hue 0.61 falls in sector 3 with c 0.6, x 0.2 and m 0.2, which gives back
// 0.2, 0.4, 0.8. A hue of 1 wraps to 0.
platform::ui::RGBA HueSaturationBrightness::rgba() const {
    const double h = std::fmod(hue, 1.0) * 6, c = brightness * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2) - 1)), m = brightness - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    return {r + m, g + m, b + m, alpha};
}

std::optional<platform::ui::RGBA> ArtworkTint::dominantColor(const platform::ui::Image& image) {
    if (!image.pixels) return std::nullopt;
    const int width = static_cast<int>(image.intrinsicSize.width),
              height = static_cast<int>(image.intrinsicSize.height);
    cairo_surface_t* source = platform::render::surfaceFromPixels(*image.pixels, width, height);
    if (!source) return std::nullopt;
    cairo_surface_t* sample = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* context = cairo_create(sample);
    // Each axis has its own factor, so the whole image fills the square whatever its shape: 600 ×
    // 300 is scaled by 0.02 and 0.04.
    cairo_scale(context, double(side) / width, double(side) / height);
    cairo_set_source_surface(context, source, 0, 0);
    // The filter belongs to the source pattern, so it can be set only after the source.
    cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_GOOD);
    cairo_paint(context);
    cairo_destroy(context);
    cairo_surface_destroy(source);
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(sample);

    double weightSum = 0, redSum = 0, greenSum = 0, blueSum = 0;
    const unsigned char* data = cairo_image_surface_get_data(sample);
    const int stride = cairo_image_surface_get_stride(sample);
    for (int y = 0; y < side; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < side; ++x) {
            const std::uint32_t p = row[x];
            const double a = (p >> 24) / 255.0;
            if (!(a > 0.05)) continue;
            // Cairo stores colours multiplied by alpha; dividing by it gives back the true colour,
            // and the skip above keeps tiny alphas out of the division.
            const double r = ((p >> 16) & 0xff) / 255.0 / a, g = ((p >> 8) & 0xff) / 255.0 / a,
                         b = (p & 0xff) / 255.0 / a;
            const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
            // An opaque pure red weighs 0.2 + 2 + 0.08 = 2.28, a middle grey 0.18 and black 0.08,
            // so a few vivid pixels outweigh many dull ones. The 0.08 lets an all-black image
            // still have a sum above 0.
            const double w = (0.2 * hi + 2 * (hi - lo) + 0.08) * a;
            weightSum += w;
            redSum += w * r;
            greenSum += w * g;
            blueSum += w * b;
        }
    }
    cairo_surface_destroy(sample);
    if (!(weightSum > 0)) return std::nullopt;
    return platform::ui::RGBA{std::min(1.0, redSum / weightSum), std::min(1.0, greenSum / weightSum),
                              std::min(1.0, blueSum / weightSum), 1};
}

std::optional<platform::ui::RGBA> ArtworkTint::accent(const platform::ui::RGBA& colour, bool bright) {
    auto hsb = HueSaturationBrightness::from(colour);
    // Nearly grey or nearly black colours give no accent, since raising their saturation would
    // show a hue that is hardly there.
    if (hsb.saturation < 0.18 || hsb.brightness < 0.12) return std::nullopt;
    hsb.saturation = std::clamp(hsb.saturation, 0.45, 0.8);
    // With bright, red 0.5, green 0.4, blue 0.4 has its saturation raised from 0.2 to 0.45 and its
    // brightness from 0.5 to 0.82, which gives 0.82, 0.451, 0.451.
    hsb.brightness = bright ? std::clamp(hsb.brightness, 0.82, 0.95) : std::clamp(hsb.brightness, 0.5, 0.72);
    hsb.alpha = 1;
    return hsb.rgba();
}

}  // namespace pellucor::kit
