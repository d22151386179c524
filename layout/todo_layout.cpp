/*
 * Computes the strip's frame on a screen and the frame that moves another window clear of it. Both
 * put half a gap on their own side of the boundary, so a full gap lies between them. An empty
 * result means there is nothing to place or change.
 */
#include "layout/todo_layout.h"

#include <algorithm>

namespace pellucor::TodoLayout {

std::optional<Rect> todoRect(const SnapScreen& screen, double gap) {
    if (!screen.todo) return std::nullopt;
    const double w = screen.todo->points(screen.visibleFrame.width());
    if (w <= 0) return std::nullopt;
    const Rect u = screen.usableFrame(false, true);
    const bool right = screen.todo->side == TodoStrip::Side::right;
    Rect strip(right ? u.maxX() - w : u.minX(), u.minY(), w, u.height());
    // With a gap of 10, a right strip from 1040 to 1440 is inset to 1050..1430, then its inner
    // edge moves back by 5, giving 1045..1430. On the left the origin stays and only the width
    // grows.
    if (gap > 0) {
        strip = strip.insetBy(gap, gap);
        // Too narrow or low for the gaps: there is no place to put the app.
        if (strip.isNull()) return std::nullopt;
        if (right) strip.origin.x -= gap * 0.5;
        strip.size.width += gap * 0.5;
    }
    return strip;
}

std::optional<Rect> shiftedOff(TodoStrip::Side side, const Rect& window, const Rect& area, double gap) {
    const double h = gap * 0.5;
    double x = window.minX();
    double width = window.width();
    if (side == TodoStrip::Side::right) {
        const double limit = area.maxX() - h;
        if (window.maxX() <= limit) return std::nullopt;
        // Slides the window left by its overlap, but not past the area's left edge and never to
        // the right. What still crosses the limit is cut from the width.
        x = std::min(std::max(window.minX() - (window.maxX() - limit), area.minX()), window.minX());
        if (x + width > limit) width -= x + width - limit;
    } else {
        const double limit = area.minX() + h;
        if (window.minX() >= limit) return std::nullopt;
        // With the limit at 405 and the area ending at 1440, a width of 600 fits at 405. A width
        // of 1200 would start at 240, so 165 is trimmed and it spans 405 to 1440.
        x = std::min(limit, area.maxX() - width);
        if (x < limit) {
            width -= limit - x;
            x = limit;
        }
    }
    if (width <= 0) return std::nullopt;
    return Rect(x, window.minY(), width, window.height());
}

}  // namespace pellucor::TodoLayout
