#pragma once

// How the settings pages fit a drawn screen of the proportions
// `firstDisplayAspect` gives; the snap-area pages force it to one
// orientation first.

#include "app/core/mosaq_controller.h"
#include "layout/snap_area_layout.h"
#include "platform/ui/view.h"

namespace pellucor {

struct PictureAspect {
    PictureAspect() = delete;
    // Landscape: the ratio when it is at least 1, else 1.6; portrait: the
    // ratio when it is below 1, else 0.625.
    static double oriented(double ratio, ScreenOrientation orientation);
    // A scene as wide as its page and as tall as its ratio makes it; a
    // scrolling page offers no height of its own.
    static platform::ui::View fitted(platform::ui::View scene, double ratio);
    // The same, at most `tallest` points high: the height is offered before
    // the ratio fits, so a tall screen narrows instead of running on.
    static platform::ui::View fittedWithin(platform::ui::View scene, double ratio, double tallest);
};

}  // namespace pellucor
