#pragma once

// The top-left coordinate space: rectangles and points as the accessibility
// interface and the window server report and take them (origin at the top
// left of the primary display, y down). Plain Rect and Point in the layout
// logic and the engine are the screens' bottom-left space (y up). The two are
// different types, so a rectangle of one space handed to code of the other
// does not compile; SpaceFlip is the one way between them.

#include <iosfwd>

#include "platform/geometry/geometry.h"

namespace pellucor {

class TopLeftPoint : private Point {
  public:
    constexpr TopLeftPoint() = default;
    constexpr TopLeftPoint(double x, double y) : Point(x, y) {}
    // A point the platform gives in the top-left space.
    constexpr explicit TopLeftPoint(const Point& raw) : Point(raw) {}

    using Point::x;
    using Point::y;
    // For the platform's calls and arithmetic within the space.
    constexpr const Point& raw() const { return *this; }

    friend constexpr bool operator==(const TopLeftPoint&, const TopLeftPoint&) = default;
};

// Reads as a Rect does.
class TopLeftRect : private Rect {
  public:
    constexpr TopLeftRect() = default;
    constexpr TopLeftRect(double x, double y, double width, double height) : Rect(x, y, width, height) {}
    constexpr TopLeftRect(TopLeftPoint origin, Size size) : Rect(origin.raw(), size) {}
    // A rectangle the platform gives in the top-left space.
    constexpr explicit TopLeftRect(const Rect& raw) : Rect(raw) {}

    using Rect::height;
    using Rect::isNull;
    using Rect::maxX;
    using Rect::maxY;
    using Rect::minX;
    using Rect::minY;
    using Rect::width;
    TopLeftPoint origin() const { return TopLeftPoint(Rect::origin); }
    Size size() const { return Rect::size; }
    // For the platform's calls and arithmetic within the space.
    constexpr const Rect& raw() const { return *this; }

    // Every edge counted in.
    bool containsInclusive(const TopLeftPoint& point) const { return Rect::containsInclusive(point.raw()); }
    bool equalTo(const TopLeftRect& other) const { return Rect::equalTo(other.raw()); }
    friend constexpr bool operator==(const TopLeftRect&, const TopLeftRect&) = default;
};

std::ostream& operator<<(std::ostream& os, const TopLeftPoint& p);
std::ostream& operator<<(std::ostream& os, const TopLeftRect& r);

}  // namespace pellucor
