#pragma once

// A tint colour from album artwork: the image reduced to one colour at
// 12 × 12 pixels, weighted towards the colourful and the opaque, and that
// colour turned into an accent within fixed saturation and brightness
// bands. Pure; any thread.

#include <optional>

#include "platform/ui/color.h"
#include "platform/ui/view.h"

namespace pellucor::kit {

struct HueSaturationBrightness {
    double hue = 0, saturation = 0, brightness = 0, alpha = 1;

    static HueSaturationBrightness from(const platform::ui::RGBA& colour);
    platform::ui::RGBA rgba() const;
};

struct ArtworkTint {
    ArtworkTint() = delete;
    static constexpr int side = 12;

    // None for an image without pixels or without any pixel above 5 % cover.
    static std::optional<platform::ui::RGBA> dominantColor(const platform::ui::Image& image);
    static std::optional<platform::ui::RGBA> accent(const platform::ui::RGBA& colour, bool bright);
};

}  // namespace pellucor::kit
