#pragma once

// Where a welcome window of a given size goes on a screen: never larger than
// the visible frame less a margin, kept 12 points inside its edges, first
// shown a little above the middle, and later resized about its top edge and
// horizontal centre. Pure functions, in the screens' space (y up).

#include <optional>

#include "platform/desktop/screen.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct HouseWelcomePlacement {
    HouseWelcomePlacement() = delete;

    // The least distance kept between the window and the visible frame's edges.
    static constexpr double inset = 12;
    // Per side: a window is never larger than the visible frame less twice this.
    static constexpr double margin = 24;
    // The visible frame used when there is no screen.
    static Rect fallbackVisibleFrame() { return Rect(0, 76, 1470, 843); }

    static Size available(const Rect& visibleFrame);
    static Size available(const std::optional<platform::Screen>& screen);
    static Size fitted(Size size, const Rect& visibleFrame);
    // The frame at its fitted size about its top edge and horizontal centre,
    // kept inside the visible frame's insets.
    static Rect clamped(const Rect& frame, const Rect& visibleFrame);
    // The frame of a window shown for the first time: its centre 4 % of the
    // visible height above the middle.
    static Rect centredFrame(Size size, const Rect& visibleFrame);
    // A new size about the current frame's top edge and horizontal centre.
    static Rect keptTopFrame(Size size, const Rect& from, const Rect& visibleFrame);
};

}  // namespace pellucor
