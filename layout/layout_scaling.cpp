/*
 * Fits a saved frame to the present display: place() scales it between usable areas when they
 * differ, then shrinks and shifts it into the bounds, while screenIndex() finds the display by id.
 */
#include "layout/layout_scaling.h"

#include <algorithm>
#include <cmath>

#include "layout/unicode_text.h"

namespace pellucor {

namespace LayoutScaling {

namespace {

bool sameArea(const Rect& a, const Rect& b) {
    return std::fabs(a.origin.x - b.origin.x) <= 0.5 && std::fabs(a.origin.y - b.origin.y) <= 0.5 &&
           std::fabs(a.size.width - b.size.width) <= 0.5 && std::fabs(a.size.height - b.size.height) <= 0.5;
}

// Divides by the saved area's size, so place() calls it only when that is positive. Scaling a
// width of 1000 to 1500 sends a shared edge at 333 to 500 for both neighbours.
Rect mapped(const Rect& f, const Rect& s, const Rect& t) {
    const double kx = t.width() / s.width(), ky = t.height() / s.height();
    const double x0 = std::round(t.minX() + (f.minX() - s.minX()) * kx);
    const double y0 = std::round(t.minY() + (f.minY() - s.minY()) * ky);
    const double x1 = std::round(t.minX() + (f.maxX() - s.minX()) * kx);
    const double y1 = std::round(t.minY() + (f.maxY() - s.minY()) * ky);
    return Rect(x0, y0, std::max(1.0, x1 - x0), std::max(1.0, y1 - y0));
}

}  // namespace

Rect place(const Rect& frame, const Rect& savedArea, const Rect& targetArea, const Rect& bounds) {
    Rect r = frame;
    if (!sameArea(savedArea, targetArea) && savedArea.width() > 0 && savedArea.height() > 0)
        r = mapped(frame, savedArea, targetArea);
    if (!(bounds.width() > 0 && bounds.height() > 0)) return r;
    // The size is limited first, so that maxX - w cannot lie left of minX. Within 0 to 1920, a
    // window 400 wide at 1800 moves to 1520.
    const double w = std::min(r.width(), bounds.width()), h = std::min(r.height(), bounds.height());
    const double x = std::min(std::max(r.minX(), bounds.minX()), bounds.maxX() - w);
    const double y = std::min(std::max(r.minY(), bounds.minY()), bounds.maxY() - h);
    return Rect(x, y, w, h);
}

std::optional<int> screenIndex(const SavedLayout& layout, const std::vector<SnapScreen>& screens) {
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (canonicallyEqual(screens[i].id, layout.display.id)) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace LayoutScaling

}  // namespace pellucor
