#pragma once

// Points, sizes and rectangles in double-precision points, with the rectangle
// rules the layout logic relies on: reads go through the standardised form,
// an inset or intersection that leaves nothing is the null rectangle, and the
// null rectangle survives every transform unchanged.

#include <cmath>
#include <iosfwd>
#include <limits>
#include <string>

namespace pellucor::platform {

struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x, double y) : x(x), y(y) {}

    friend constexpr bool operator==(const Point&, const Point&) = default;
    static constexpr Point zero() { return {}; }
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double width, double height) : width(width), height(height) {}

    friend constexpr bool operator==(const Size&, const Size&) = default;
    static constexpr Size zero() { return {}; }
};

struct Vector {
    double dx = 0;
    double dy = 0;

    friend constexpr bool operator==(const Vector&, const Vector&) = default;
};

enum class RectEdge { minX, minY, maxX, maxY };

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height) : origin(x, y), size(width, height) {}

    // The null rectangle: "no rectangle at all", distinct from an empty one at
    // some place. Its origin is at infinity and its size is zero.
    // Where every edge of the null rectangle lies.
    static constexpr double nullExtent = std::numeric_limits<double>::infinity();
    static constexpr Rect null() {
        return Rect(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0);
    }
    static constexpr Rect zero() { return {}; }
    // A rectangle so large it holds every other one.
    static Rect infinite();

    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    // Null, or without area.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
    bool isInfinite() const;

    // Positive width and height; the null rectangle stays null.
    Rect standardized() const;

    // Reads of the standardised form, in line: layout, hit testing and
    // drawing read them for every element.
    double minX() const { return isNull() ? nullExtent : size.width < 0 ? origin.x + size.width : origin.x; }
    double midX() const {
        return isNull()         ? nullExtent
               : size.width < 0 ? (origin.x + size.width) + -size.width * 0.5
                                : origin.x + size.width * 0.5;
    }
    double maxX() const {
        return isNull() ? nullExtent : size.width < 0 ? (origin.x + size.width) + -size.width : origin.x + size.width;
    }
    double minY() const { return isNull() ? nullExtent : size.height < 0 ? origin.y + size.height : origin.y; }
    double midY() const {
        return isNull()          ? nullExtent
               : size.height < 0 ? (origin.y + size.height) + -size.height * 0.5
                                 : origin.y + size.height * 0.5;
    }
    double maxY() const {
        return isNull()          ? nullExtent
               : size.height < 0 ? (origin.y + size.height) + -size.height
                                 : origin.y + size.height;
    }
    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }

    // Shrinks (or, with negative values, grows) each side by dx or dy; null when
    // nothing is left.
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    // The common part; null when the rectangles have no point in common.
    // Rectangles that only touch give a rectangle of zero area that is not null.
    Rect intersection(const Rect& other) const;
    // True when the rectangles share area (touching is not enough).
    bool intersects(const Rect& other) const;
    // The smallest rectangle holding both; null is the identity.
    Rect unionWith(const Rect& other) const;
    // The smallest rectangle with whole-number sides that holds this one.
    Rect integral() const;

    // Point containment in the platform's half-open sense: min edges in, max edges out.
    bool containsHalfOpen(Point p) const;
    // Point containment with every edge counted in.
    bool containsInclusive(Point p) const;
    // True when `other` lies wholly inside (edges may coincide).
    bool contains(const Rect& other) const;

    // Splits at `amount` from `edge`: the slice and the remainder.
    void divide(double amount, RectEdge edge, Rect& slice, Rect& remainder) const;

    // Equality of standardised forms; the null rectangle equals only itself.
    bool equalTo(const Rect& other) const;
    // Equality of the stored values, as written.
    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    std::string description() const;
};

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);

}  // namespace pellucor::platform

namespace pellucor {
using platform::Point;
using platform::Rect;
using platform::RectEdge;
using platform::Size;
using platform::Vector;
}  // namespace pellucor
