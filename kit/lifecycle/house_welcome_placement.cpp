/*
 * Every route to a frame goes through fitted, which limits the size, and ends in clamped, which
 * limits the position. Rectangles are standardized first, so negative widths or heights do not
 * upset the edge arithmetic.
 */
#include "kit/lifecycle/house_welcome_placement.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

Size HouseWelcomePlacement::available(const Rect& visibleFrame) {
    Rect vf = visibleFrame.standardized();
    // The fallback frame of 1470 by 843 leaves 1422 by 795; a frame under 48 points across leaves
    // 0, not a negative size.
    return Size{std::max(0.0, vf.width() - 2 * margin), std::max(0.0, vf.height() - 2 * margin)};
}

Size HouseWelcomePlacement::available(const std::optional<platform::Screen>& screen) {
    return available(screen ? screen->visibleFrame : fallbackVisibleFrame());
}

Size HouseWelcomePlacement::fitted(Size size, const Rect& visibleFrame) {
    Size room = available(visibleFrame);
    // A size that is not a number, or negative, gives no room at all; an
    // infinite one all there is.
    auto limit = [](double wanted, double most) { return std::isnan(wanted) ? 0.0 : std::clamp(wanted, 0.0, most); };
    return Size{limit(size.width, room.width), limit(size.height, room.height)};
}

Rect HouseWelcomePlacement::clamped(const Rect& frame, const Rect& visibleFrame) {
    Rect f = frame.standardized();
    Rect vf = visibleFrame.standardized();
    Size size = fitted(f.size, vf);
    double x0 = f.midX() - size.width / 2;
    double y0 = f.maxY() - size.height;
    // The margin exceeds the inset, so a fitted window normally has room between both limits. In a
    // frame too small for both, the left limit wins here and the top limit below.
    double x = std::max(vf.minX() + inset, std::min(x0, vf.maxX() - size.width - inset));
    double y = std::min(std::max(y0, vf.minY() + inset), vf.maxY() - size.height - inset);
    return Rect(x, y, size.width, size.height);
}

Rect HouseWelcomePlacement::centredFrame(Size size, const Rect& visibleFrame) {
    Rect vf = visibleFrame.standardized();
    Size s = fitted(size, vf);
    double x = vf.midX() - s.width / 2;
    // With y up, adding raises the window: 432 by 400 in the fallback frame lands at x 519, y
    // 331.22.
    double y = vf.midY() + 0.04 * vf.height() - s.height / 2;
    return clamped(Rect(x, y, s.width, s.height), vf);
}

Rect HouseWelcomePlacement::keptTopFrame(Size size, const Rect& from, const Rect& visibleFrame) {
    Rect f = from.standardized();
    Rect vf = visibleFrame.standardized();
    Size s = fitted(size, vf);
    return clamped(Rect(f.midX() - s.width / 2, f.maxY() - s.height, s.width, s.height), vf);
}

}  // namespace pellucor
