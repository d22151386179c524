/*
 * Builds paths and describes shapes that fit themselves to whatever rectangle they are given. A
 * shape stores its kind, corner radius, style, inset and perhaps a path builder, but no size.
 * Drawing and hit testing both start from `outlineRect`, which applies the inset, and share
 * `effectiveCornerRadius`, so the two stay in step when either helper changes.
 */
#include "platform/ui/shape.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pellucor::platform::ui {

Path& Path::move(Point p) {
    elements.push_back({Op::move, {p}});
    return *this;
}
Path& Path::line(Point p) {
    elements.push_back({Op::line, {p}});
    return *this;
}
Path& Path::quad(Point control, Point p) {
    elements.push_back({Op::quad, {control, p}});
    return *this;
}
Path& Path::curve(Point c1, Point c2, Point p) {
    elements.push_back({Op::curve, {c1, c2, p}});
    return *this;
}
Path& Path::close() {
    elements.push_back({Op::close, {}});
    return *this;
}

Rect Path::bounds() const {
    // The null rectangle is the starting point for the unions and is the answer for a path without
    // points. Control points count too, so the result can be larger than the curve itself.
    Rect r = Rect::null();
    for (auto& e : elements) {
        for (auto& p : e.points)
            r = r.unionWith(Rect(p.x, p.y, 0, 0));
    }
    return r;
}

Shape Shape::rectangle() { return Shape(); }

Shape Shape::roundedRectangle(double cornerRadius, RoundedCornerStyle style) {
    Shape s;
    s.kind_ = Kind::roundedRectangle;
    s.cornerRadius_ = cornerRadius;
    s.style_ = style;
    return s;
}

Shape Shape::capsule(RoundedCornerStyle style) {
    Shape s;
    s.kind_ = Kind::capsule;
    s.style_ = style;
    return s;
}

Shape Shape::circle() {
    Shape s;
    s.kind_ = Kind::circle;
    return s;
}

Shape Shape::ellipse() {
    Shape s;
    s.kind_ = Kind::ellipse;
    return s;
}

Shape Shape::path(std::function<Path(Rect)> build) {
    Shape s;
    s.kind_ = Kind::path;
    s.build_ = std::move(build);
    return s;
}

Shape Shape::inset(double amount) const {
    Shape s = *this;
    // Insets add up: 2 and then 3 gives 5. A negative amount makes the outline larger.
    s.inset_ += amount;
    return s;
}

Rect Shape::outlineRect(Rect rect) const {
    // Sizes stop at zero when the inset takes more than there is. A 100 by 40 rectangle with inset
    // 5 becomes 90 by 30, and a circle in it gets a centred square of 30.
    Rect r(rect.minX() + inset_, rect.minY() + inset_, std::max(0.0, rect.width() - 2 * inset_),
           std::max(0.0, rect.height() - 2 * inset_));
    if (kind_ == Kind::circle) {
        const double d = std::min(r.width(), r.height());
        r = Rect(r.midX() - d / 2, r.midY() - d / 2, d, d);
    }
    return r;
}

double Shape::effectiveCornerRadius(Rect rect) const {
    const Rect r = outlineRect(rect);
    const double half = std::min(r.width(), r.height()) / 2;
    switch (kind_) {
        case Kind::roundedRectangle:
            // The radius shrinks with the inset, which keeps inner and outer corners concentric:
            // radius 10 with inset 4 gives 6. The upper limit keeps two corners from overlapping
            // on the shorter side.
            return std::clamp(cornerRadius_ - inset_, 0.0, half);
        case Kind::capsule:
        case Kind::circle:
            return half;
        default:
            return 0;
    }
}

Path Shape::outline(Rect rect) const {
    const Rect r = outlineRect(rect);
    Path p;
    if (kind_ == Kind::path) {
        // The builder receives the rectangle after the inset. Without a builder the path is empty.
        return build_ ? build_(r) : p;
    }
    if (kind_ == Kind::ellipse || kind_ == Kind::circle) {
        // Four cubic arcs.
        const double k = 0.5522847498;
        // The factor `k` puts the control points where a cubic comes very close to a quarter of an
        // ellipse. The path starts at the right-hand middle and goes through the points at maxY,
        // minX and minY.
        const double rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
        p.move({cx + rx, cy});
        p.curve({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
        p.curve({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
        p.curve({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
        p.curve({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
        return p.close();
    }
    const double c = effectiveCornerRadius(rect);
    // Distance from the end of an edge to its control point. On a 100 wide shape at x 0 with
    // radius 10, the first corner starts at x 90 and its first control point is near 95.5.
    const double k = 0.5522847498 * c;
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    p.move({x0 + c, y0});
    p.line({x1 - c, y0});
    // With radius zero the corner curves are left out and the lines meet in the corners.
    if (c > 0) p.curve({x1 - c + k, y0}, {x1, y0 + c - k}, {x1, y0 + c});
    p.line({x1, y1 - c});
    if (c > 0) p.curve({x1, y1 - c + k}, {x1 - c + k, y1}, {x1 - c, y1});
    p.line({x0 + c, y1});
    if (c > 0) p.curve({x0 + c - k, y1}, {x0, y1 - c + k}, {x0, y1 - c});
    p.line({x0, y0 + c});
    if (c > 0) p.curve({x0, y0 + c - k}, {x0 + c - k, y0}, {x0 + c, y0});
    return p.close();
}

bool Shape::contains(Rect rect, Point pt) const {
    const Rect r = outlineRect(rect);
    // A quick exit that also limits custom paths: a point outside the inset rectangle is a miss
    // even where the path reaches beyond it.
    if (!r.containsInclusive(pt)) return false;
    switch (kind_) {
        case Kind::rectangle:
            return true;
        case Kind::ellipse:
        case Kind::circle: {
            const double rx = r.width() / 2, ry = r.height() / 2;
            // An empty ellipse contains nothing, and the divisions below need radii above zero.
            if (rx <= 0 || ry <= 0) return false;
            const double dx = (pt.x - r.midX()) / rx, dy = (pt.y - r.midY()) / ry;
            // The small margin keeps border points inside despite rounding. With radii 50 and 20,
            // an offset of 30, 16 gives 0.36 + 0.64 = 1 and counts as a hit.
            return dx * dx + dy * dy <= 1.0 + 1e-9;
        }
        case Kind::roundedRectangle:
        case Kind::capsule: {
            const double c = effectiveCornerRadius(rect);
            // Nearest point of the rectangle that holds the corner centres; along the straight
            // edges the distance to it is at most the radius. For 100 by 40 at the origin with
            // radius 10, the point 2, 2 is measured from 10, 10: 128 is more than 100, so it is
            // outside, while 4, 4 gives 72 and is inside.
            const double cx = std::clamp(pt.x, r.minX() + c, r.maxX() - c);
            const double cy = std::clamp(pt.y, r.minY() + c, r.maxY() - c);
            const double dx = pt.x - cx, dy = pt.y - cy;
            return dx * dx + dy * dy <= c * c + 1e-9;
        }
        case Kind::path: {
            // Even-odd crossing test on the path's polygon (curves by their end points).
            const Path path = outline(rect);
            std::vector<Point> poly;
            for (auto& e : path.elements) {
                // A close has no points and adds none; the loop below joins the last point to the
                // first by itself.
                if (!e.points.empty()) poly.push_back(e.points.back());
            }
            bool inside = false;
            for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
                // An edge counts when its ends lie on different sides of the point's height. This
                // leaves out horizontal edges, so the division is not by zero, and counts a corner
                // shared by a rising pair of edges once.
                if ((poly[i].y > pt.y) != (poly[j].y > pt.y) &&
                    pt.x < (poly[j].x - poly[i].x) * (pt.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x) {
                    inside = !inside;
                }
            }
            return inside;
        }
    }
    return false;
}

std::string Shape::description() const {
    std::ostringstream os;
    switch (kind_) {
        case Kind::rectangle:
            os << "rectangle";
            break;
        case Kind::roundedRectangle:
            os << "roundedRectangle(" << cornerRadius_
               << (style_ == RoundedCornerStyle::continuous ? ", continuous)" : ", circular)");
            break;
        case Kind::capsule:
            os << "capsule";
            break;
        case Kind::circle:
            os << "circle";
            break;
        case Kind::ellipse:
            os << "ellipse";
            break;
        case Kind::path:
            os << "path";
            break;
    }
    // Added only when there is an inset, as in `roundedRectangle(8, circular).inset(2)`.
    if (inset_ != 0) os << ".inset(" << inset_ << ")";
    return os.str();
}

}  // namespace pellucor::platform::ui
