/*
 * Builds paths as a list of move, line, curve and close steps, and describes the paints that fill
 * them. The rectangle, ellipse and capsule shapes are put together from those four steps, so
 * whoever reads the list needs to know no other kinds. Calls append and return the path itself,
 * which lets them be chained and several shapes share one path.
 */
#include "platform/render/path.h"

#include <algorithm>
#include <cmath>

namespace pellucor::platform::render {

Path& Path::moveTo(Point p) {
    ops_.push_back({Op::Kind::move, {p, {}, {}}});
    return *this;
}
Path& Path::lineTo(Point p) {
    ops_.push_back({Op::Kind::line, {p, {}, {}}});
    return *this;
}
Path& Path::curveTo(Point c1, Point c2, Point p) {
    ops_.push_back({Op::Kind::curve, {c1, c2, p}});
    return *this;
}
Path& Path::quadTo(Point c, Point p) {
    // A curve ends at its third point, a move or line at its first. On an empty path the control
    // point serves as the start.
    Point from = ops_.empty() ? c : ops_.back().kind == Op::Kind::curve ? ops_.back().p[2] : ops_.back().p[0];
    // A quadratic curve is the cubic whose control points lie two thirds of the way from each end
    // to the single control point. From (0, 0) by (3, 3) to (6, 0) they are (2, 2) and (4, 2).
    Point c1{from.x + 2.0 / 3.0 * (c.x - from.x), from.y + 2.0 / 3.0 * (c.y - from.y)};
    Point c2{p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y)};
    return curveTo(c1, c2, p);
}
Path& Path::close() {
    ops_.push_back({Op::Kind::close, {}});
    return *this;
}

Path& Path::addRect(const Rect& r) {
    if (r.isNull()) return *this;
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    return close();
}

Path& Path::addRoundedRect(const Rect& rect, double radius, bool continuous) {
    if (rect.isNull()) return *this;
    // Made standard first, so that the sides are not negative: `clamp` needs a limit no lower than
    // 0.
    Rect r = rect.standardized();
    double limit = std::min(r.width(), r.height()) / 2;
    radius = std::clamp(radius, 0.0, limit);
    if (radius <= 0) return addRect(r);
    // A continuous corner starts further along the edge than a circular one
    // and bends more gently at its ends; `reach` is how far along the edge it
    // starts and `pull` where its control points sit, both as shares.
    double reach = continuous ? std::min(radius * 1.28195, limit) : radius;
    double pull = continuous ? 0.19 : 1 - 0.5522847498;
    // The control points' distance from the corner. For radius 10 in a box of 100 by 40, a
    // circular corner starts 10 from the corner with its control points 4.48 from it; a continuous
    // one starts at 12.8 with them at 2.44.
    double k = reach * pull;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // Runs round in the same direction as `addRect` and `addEllipse`, which matters when shapes in
    // one path are filled by winding.
    moveTo({x0 + reach, y0});
    lineTo({x1 - reach, y0});
    curveTo({x1 - k, y0}, {x1, y0 + k}, {x1, y0 + reach});
    lineTo({x1, y1 - reach});
    curveTo({x1, y1 - k}, {x1 - k, y1}, {x1 - reach, y1});
    lineTo({x0 + reach, y1});
    curveTo({x0 + k, y1}, {x0, y1 - k}, {x0, y1 - reach});
    lineTo({x0, y0 + reach});
    curveTo({x0, y0 + k}, {x0 + k, y0}, {x0 + reach, y0});
    return close();
}

Path& Path::addEllipse(const Rect& rect) {
    if (rect.isNull()) return *this;
    Rect r = rect.standardized();
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    const double c = 0.5522847498;
    // Four curves, a quarter each; `c` is the share of the radius at which a cubic's control
    // points come closest to a circular arc.
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ry * c}, {cx + rx * c, cy + ry}, {cx, cy + ry});
    curveTo({cx - rx * c, cy + ry}, {cx - rx, cy + ry * c}, {cx - rx, cy});
    curveTo({cx - rx, cy - ry * c}, {cx - rx * c, cy - ry}, {cx, cy - ry});
    curveTo({cx + rx * c, cy - ry}, {cx + rx, cy - ry * c}, {cx + rx, cy});
    return close();
}

Path& Path::addCapsule(const Rect& r) {
    if (r.isNull()) return *this;
    return addRoundedRect(r, std::min(r.width(), r.height()) / 2, false);
}

// Takes in control points as well as ends, so the box holds the whole curve but may be larger. A
// curve from (0, 0) by (0, 10) and (10, 10) to (10, 0) rises to 7.5, yet the box is 10 high.
Rect Path::bounds() const {
    // Points at infinity are left out, as a union of null rectangles leaves them.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const auto& op : ops_) {
        // A close step has no points of its own; its zeros must not count.
        int n = op.kind == Op::Kind::curve ? 3 : op.kind == Op::Kind::close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            const Point& p = op.p[i];
            if (std::isinf(p.x) || std::isinf(p.y)) continue;
            // The first point sets the box; starting from the zeros above would draw in the
            // origin.
            if (!any) {
                x0 = x1 = p.x, y0 = y1 = p.y;
                any = true;
                continue;
            }
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    }
    return any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect::null();
}

Paint Paint::linear(std::vector<GradientStop> stops, Point startUnit, Point endUnit) {
    Paint p;
    p.stops = std::move(stops);
    p.startUnit = startUnit;
    p.endUnit = endUnit;
    // Gives code that reads only `color` the first stop's colour. Without stops the paint is a
    // solid one in the default colour.
    if (!p.stops.empty()) p.color = p.stops.front().color;
    return p;
}

bool Paint::invisible() const {
    if (stops.empty()) return color.alpha <= 0;
    return std::all_of(stops.begin(), stops.end(), [](const GradientStop& s) { return s.color.alpha <= 0; });
}

}  // namespace pellucor::platform::render
