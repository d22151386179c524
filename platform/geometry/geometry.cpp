/*
 * Builds new rectangles from old ones and answers containment and equality questions about them.
 * The null rectangle is dealt with before any arithmetic, because its infinite origin would spread
 * into the results. The rest works on normalised edges, taken from standardized() or from the
 * header's edge readers, so a negative width or height needs no further care. Results come back by
 * value, or through the two references of divide().
 */
#include "platform/geometry/geometry.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace pellucor::platform {

namespace {
constexpr double kInfiniteExtent = 8.98846567431158e307;  // half of the largest double
}

// The origin has to stay finite, since isNull() reads an infinite coordinate as the null
// rectangle.
Rect Rect::infinite() { return Rect(-kInfiniteExtent, -kInfiniteExtent, 2 * kInfiniteExtent, 2 * kInfiniteExtent); }

bool Rect::isInfinite() const { return !isNull() && *this == infinite(); }

Rect Rect::standardized() const {
    if (isNull()) return null();
    Rect r = *this;
    if (r.size.width < 0) {
        // The origin moves before the sign flips, as the old negative width is the distance to the
        // left edge: x 10 with width -4 becomes x 6 with width 4.
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return null();
    Rect s = standardized();
    s.origin.x += dx;
    s.origin.y += dy;
    s.size.width -= 2 * dx;
    s.size.height -= 2 * dy;
    // Only a negative size is null. Width 10 inset by 5 leaves 0 and is kept, while 6 leaves -2,
    // which later readers would take for a flipped rectangle.
    if (s.size.width < 0 || s.size.height < 0) return null();
    return s;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return null();
    Rect s = standardized();
    s.origin.x += dx;
    s.origin.y += dy;
    return s;
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    Rect a = standardized();
    Rect b = other.standardized();
    double x0 = std::max(a.minX(), b.minX());
    double y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX());
    double y1 = std::min(a.maxY(), b.maxY());
    // Strict comparisons let touching edges through. Spans 0..10 and 10.5..15.5 give x1 - x0 =
    // -0.5, a gap and so null.
    if (x1 < x0 || y1 < y0) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const {
    Rect i = intersection(other);
    return !i.isEmpty();
}

Rect Rect::unionWith(const Rect& other) const {
    // Null is sorted out first because its infinite edges would win every max below. An empty
    // rectangle that is not null still stretches the union to its position.
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    double x0 = std::min(minX(), other.minX());
    double y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX());
    double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::integral() const {
    if (isNull()) return null();
    // Edges are rounded outwards, not the size: x 0.5 with width 1 spans 0.5..1.5, which becomes
    // 0..2, so the width is 2.
    double x0 = std::floor(minX());
    double y0 = std::floor(minY());
    double x1 = std::ceil(maxX());
    double y1 = std::ceil(maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::containsHalfOpen(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::containsInclusive(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

void Rect::divide(double amount, RectEdge edge, Rect& slice, Rect& remainder) const {
    if (isNull()) {
        slice = remainder = null();
        return;
    }
    // Everything below reads from this copy, so the outputs may even be the rectangle being
    // divided.
    Rect s = standardized();
    bool horizontal = edge == RectEdge::minX || edge == RectEdge::maxX;
    double extent = horizontal ? s.size.width : s.size.height;
    // The standardised extent is not negative, which std::clamp needs for its bounds to be in
    // order.
    amount = std::clamp(amount, 0.0, extent);
    // Both parts start as the whole, so each case changes only the axis being cut.
    slice = remainder = s;
    switch (edge) {
        case RectEdge::minX:
            slice.size.width = amount;
            remainder.origin.x += amount;
            remainder.size.width -= amount;
            break;
        case RectEdge::maxX:
            slice.origin.x = s.maxX() - amount;
            slice.size.width = amount;
            remainder.size.width -= amount;
            break;
        case RectEdge::minY:
            slice.size.height = amount;
            remainder.origin.y += amount;
            remainder.size.height -= amount;
            break;
        case RectEdge::maxY:
            slice.origin.y = s.maxY() - amount;
            slice.size.height = amount;
            remainder.size.height -= amount;
            break;
    }
}

bool Rect::equalTo(const Rect& other) const {
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    return standardized() == other.standardized();
}

std::string Rect::description() const {
    if (isNull()) return "null";
    char buf[128];
    // Prints the stored values, not the standardised ones, and %g keeps six significant digits, so
    // nearly equal rectangles can print alike.
    std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", origin.x, origin.y, size.width, size.height);
    return buf;
}

std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << ", " << p.y << ")"; }
std::ostream& operator<<(std::ostream& os, const Size& s) { return os << "(" << s.width << " x " << s.height << ")"; }
std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << r.description(); }

}  // namespace pellucor::platform
