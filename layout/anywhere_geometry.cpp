/*
 * Computes window frames for a drag, with y growing downwards. The corner picked from the
 * pointer's position tells resized which two edges follow the pointer, while the other two stay as
 * the anchor.
 */
#include "layout/anywhere_geometry.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

std::string_view rawValue(ResizeCorner corner) {
    switch (corner) {
        case ResizeCorner::topLeft:
            return "topLeft";
        case ResizeCorner::topRight:
            return "topRight";
        case ResizeCorner::bottomLeft:
            return "bottomLeft";
        case ResizeCorner::bottomRight:
            break;
    }
    return "bottomRight";
}

namespace AnywhereGeometry {

// A point exactly on a middle line counts as right or bottom.
ResizeCorner corner(Point point, const Rect& frame) {
    const bool left = point.x < frame.midX();
    const bool top = point.y < frame.midY();
    if (top) return left ? ResizeCorner::topLeft : ResizeCorner::topRight;
    return left ? ResizeCorner::bottomLeft : ResizeCorner::bottomRight;
}

Rect moved(const Rect& frame, Vector delta) {
    return Rect(std::round(frame.minX() + delta.dx), std::round(frame.minY() + delta.dy), frame.width(),
                frame.height());
}

// The minimum stops the moving edge, not the anchored one. With left 100, right 500, a minimum
// width of 200 and the left edge dragged by 350, left becomes min(450, 300) = 300 and right stays
// 500. A frame already below the minimum grows even with a zero delta.
Rect resized(ResizeCorner corner, const Rect& f, Vector delta, Size minimum) {
    double left = f.minX(), right = f.maxX(), top = f.minY(), bottom = f.maxY();
    const bool movesLeft = corner == ResizeCorner::topLeft || corner == ResizeCorner::bottomLeft;
    const bool movesTop = corner == ResizeCorner::topLeft || corner == ResizeCorner::topRight;
    if (movesLeft)
        left = std::min(f.minX() + delta.dx, f.maxX() - minimum.width);
    else
        right = std::max(f.maxX() + delta.dx, f.minX() + minimum.width);
    if (movesTop)
        top = std::min(f.minY() + delta.dy, f.maxY() - minimum.height);
    else
        bottom = std::max(f.maxY() + delta.dy, f.minY() + minimum.height);
    return Rect(std::round(left), std::round(top), std::round(right - left), std::round(bottom - top));
}

}  // namespace AnywhereGeometry

}  // namespace pellucor
