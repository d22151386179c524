#pragma once

// Shapes as values: each knows its outline in a rectangle, can be inset (also
// by a negative amount, which grows it) and answers whether a point lies in it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"

namespace pellucor::platform::ui {

enum class RoundedCornerStyle { circular, continuous };

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct FillStyle {
    bool eoFill = false;
    bool antialiased = true;
    friend bool operator==(const FillStyle&, const FillStyle&) = default;
};

// An outline made of moves, lines, curves and closes, in the coordinates of the
// rectangle the shape is drawn in.
struct Path {
    enum class Op { move, line, quad, curve, close };
    struct Element {
        Op op;
        std::vector<Point> points;
    };
    std::vector<Element> elements;

    Path& move(Point p);
    Path& line(Point p);
    Path& quad(Point control, Point p);
    Path& curve(Point c1, Point c2, Point p);
    Path& close();
    Rect bounds() const;
};

class Shape {
  public:
    enum class Kind { rectangle, roundedRectangle, capsule, circle, ellipse, path };

    static Shape rectangle();
    static Shape roundedRectangle(double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous);
    static Shape capsule(RoundedCornerStyle style = RoundedCornerStyle::continuous);
    static Shape circle();
    static Shape ellipse();
    // A path given in the rectangle's own coordinates; the function is called
    // with the rectangle the shape is laid out in.
    static Shape path(std::function<Path(Rect)> build);

    // Shrinks the shape by `amount` on every side (grows it when negative).
    Shape inset(double amount) const;

    Kind kind() const { return kind_; }
    double cornerRadius() const { return cornerRadius_; }
    RoundedCornerStyle cornerStyle() const { return style_; }
    double insetAmount() const { return inset_; }

    // The rectangle the outline is drawn in, for a shape laid out in `rect`.
    Rect outlineRect(Rect rect) const;
    // The corner radius of the outline in `rect` (a capsule's is half its short side).
    double effectiveCornerRadius(Rect rect) const;
    // The outline as a path (continuous corners are drawn as circular arcs of the same radius).
    Path outline(Rect rect) const;
    bool contains(Rect rect, Point point) const;

    std::string description() const;

  private:
    Kind kind_ = Kind::rectangle;
    double cornerRadius_ = 0;
    RoundedCornerStyle style_ = RoundedCornerStyle::continuous;
    double inset_ = 0;
    std::function<Path(Rect)> build_;
};

inline Shape Capsule(RoundedCornerStyle style = RoundedCornerStyle::continuous) { return Shape::capsule(style); }
inline Shape Circle() { return Shape::circle(); }
inline Shape RoundedRectangle(double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous) {
    return Shape::roundedRectangle(cornerRadius, style);
}

}  // namespace pellucor::platform::ui
