#pragma once

// The proportions the settings pages draw screens in: the first connected
// display's width over height, kept within 0.5 … 3, and 1.6 when there is no
// display to go by; the snap-area pages then force it to one orientation.

#include "app/core/mosaq_controller.h"
#include "layout/snap_area_layout.h"

namespace pellucor {

struct PictureAspect {
    PictureAspect() = delete;
    static double ofDisplays(const std::vector<MosaqDisplay>& displays);
    static double ofState(const MosaqState& state) { return ofDisplays(state.displays); }
    // Landscape: the ratio when it is at least 1, else 1.6; portrait: the
    // ratio when it is below 1, else 0.625.
    static double oriented(double ratio, ScreenOrientation orientation);
};

}  // namespace pellucor
