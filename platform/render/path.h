#pragma once

// Paths in points and the paints that fill them: the shapes a canvas is
// asked to draw, before Cairo sees them.

#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/ui/color.h"

namespace pellucor::platform::render {

// Colours are the view layer's: straight (not premultiplied) sRGB with
// opacity, each 0...1.
using RGBA = ui::RGBA;

// A path in points.
class Path {
  public:
    Path& moveTo(Point p);
    Path& lineTo(Point p);
    Path& curveTo(Point c1, Point c2, Point p);
    Path& quadTo(Point c, Point p);
    Path& close();
    Path& addRect(const Rect& r);
    // A rounded rectangle; `continuous` gives the smooth-curvature corner the
    // platform's shapes use, otherwise circular arcs. The radius is capped at
    // half the shorter side.
    Path& addRoundedRect(const Rect& r, double radius, bool continuous = true);
    Path& addEllipse(const Rect& r);
    Path& addCapsule(const Rect& r);
    bool empty() const { return ops_.empty(); }
    Rect bounds() const;

    struct Op {
        enum class Kind { move, line, curve, close } kind;
        Point p[3];
    };
    const std::vector<Op>& ops() const { return ops_; }

  private:
    std::vector<Op> ops_;
};

struct GradientStop {
    RGBA color;
    double location = 0;
};

// A fill: one colour, or a linear gradient between unit points of a box.
struct Paint {
    RGBA color;
    std::vector<GradientStop> stops;  // empty: solid colour
    Point startUnit{0.5, 0};
    Point endUnit{0.5, 1};
    Rect box = Rect::null();  // the box the unit points refer to; null: the path's bounds

    static Paint solid(RGBA c) {
        Paint p;
        p.color = c;
        return p;
    }
    static Paint linear(std::vector<GradientStop> stops, Point startUnit, Point endUnit);
    // Whether every colour it paints is fully transparent.
    bool invisible() const;
};

}  // namespace pellucor::platform::render
