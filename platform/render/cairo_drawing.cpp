/*
 * Turns the program's own path, paint and stroke values into settings on a cairo context. The
 * three functions set the current path, the source and the pen separately, and none of them fills
 * or strokes, so the caller draws once the settings it needs are in place. Each replaces what an
 * earlier call of the same function left behind.
 */
#include "platform/render/cairo_drawing.h"

#include <cairo.h>

namespace pellucor::platform::render {

void appendPathTo(cairo_t* cr, const Path& path) {
    // Without this, segments left from an earlier path would be drawn too.
    cairo_new_path(cr);
    for (const auto& op : path.ops()) {
        switch (op.kind) {
            case Path::Op::Kind::move:
                cairo_move_to(cr, op.p[0].x, op.p[0].y);
                break;
            case Path::Op::Kind::line:
                cairo_line_to(cr, op.p[0].x, op.p[0].y);
                break;
            case Path::Op::Kind::curve:
                // Two control points come first, then the end point.
                cairo_curve_to(cr, op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, op.p[2].x, op.p[2].y);
                break;
            case Path::Op::Kind::close:
                cairo_close_path(cr);
                break;
        }
    }
}

void setPaintOn(cairo_t* cr, const Paint& paint, const Rect& pathBounds, Size canvasSize) {
    if (paint.stops.empty()) {
        cairo_set_source_rgba(cr, paint.color.red, paint.color.green, paint.color.blue, paint.color.alpha);
        return;
    }
    Rect box = paint.box.isNull() ? pathBounds : paint.box;
    // The fallback runs from the paint's own box to the path's bounds to the canvas; a null box
    // would give infinite gradient ends.
    if (box.isNull()) box = Rect(0, 0, canvasSize.width, canvasSize.height);
    // Unit coordinates are scaled to the box: minX 20, width 200 and a start of 0.25 give 70.
    double x0 = box.minX() + paint.startUnit.x * box.width();
    double y0 = box.minY() + paint.startUnit.y * box.height();
    double x1 = box.minX() + paint.endUnit.x * box.width();
    double y1 = box.minY() + paint.endUnit.y * box.height();
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const auto& s : paint.stops)
        cairo_pattern_add_color_stop_rgba(pattern, s.location, s.color.red, s.color.green, s.color.blue, s.color.alpha);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, so this releases only ours.
    cairo_pattern_destroy(pattern);
}

namespace {
cairo_line_cap_t toCairo(LineCap c) {
    switch (c) {
        case LineCap::round:
            return CAIRO_LINE_CAP_ROUND;
        case LineCap::square:
            return CAIRO_LINE_CAP_SQUARE;
        default:
            return CAIRO_LINE_CAP_BUTT;
    }
}
cairo_line_join_t toCairo(LineJoin j) {
    switch (j) {
        case LineJoin::round:
            return CAIRO_LINE_JOIN_ROUND;
        case LineJoin::bevel:
            return CAIRO_LINE_JOIN_BEVEL;
        default:
            return CAIRO_LINE_JOIN_MITER;
    }
}
}  // namespace

void setStrokeOn(cairo_t* cr, const StrokeStyle& style) {
    cairo_set_line_width(cr, style.lineWidth);
    cairo_set_line_cap(cr, toCairo(style.lineCap));
    cairo_set_line_join(cr, toCairo(style.lineJoin));
    cairo_set_miter_limit(cr, style.miterLimit);
    // A count of zero turns dashing off, which also clears a pattern set for an earlier stroke.
    cairo_set_dash(cr, style.dash.empty() ? nullptr : style.dash.data(), static_cast<int>(style.dash.size()),
                   style.dashPhase);
}

}  // namespace pellucor::platform::render
