#pragma once

// The proportions the settings pages draw screens in: the first connected
// display's width over height, kept within 0.5 … 3, and 1.6 when there is no
// display to go by; the snap-area pages then force it to one orientation.

#include "app/core/mosaq_controller.h"
#include "layout/snap_area_layout.h"
#include "platform/ui/view.h"

namespace pellucor {

struct PictureAspect {
    PictureAspect() = delete;
    static double ofDisplays(const std::vector<MosaqDisplay>& displays);
    static double ofState(const MosaqState& state) { return ofDisplays(state.displays); }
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
