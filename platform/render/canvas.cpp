#include "platform/render/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellucor::platform::render {

// ---- Path ----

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
    Point from = ops_.empty() ? c : ops_.back().kind == Op::Kind::curve ? ops_.back().p[2] : ops_.back().p[0];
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
    Rect r = rect.standardized();
    double limit = std::min(r.width(), r.height()) / 2;
    radius = std::clamp(radius, 0.0, limit);
    if (radius <= 0) return addRect(r);
    // A continuous corner starts further along the edge than a circular one
    // and bends more gently at its ends; `reach` is how far along the edge it
    // starts and `pull` where its control points sit, both as shares.
    double reach = continuous ? std::min(radius * 1.28195, limit) : radius;
    double pull = continuous ? 0.19 : 1 - 0.5522847498;
    double k = reach * pull;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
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

Rect Path::bounds() const {
    Rect b = Rect::null();
    for (const auto& op : ops_) {
        int n = op.kind == Op::Kind::curve ? 3 : op.kind == Op::Kind::close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            b = b.unionWith(Rect(op.p[i].x, op.p[i].y, 0, 0));
    }
    return b;
}

Paint Paint::linear(std::vector<GradientStop> stops, Point startUnit, Point endUnit) {
    Paint p;
    p.stops = std::move(stops);
    p.startUnit = startUnit;
    p.endUnit = endUnit;
    if (!p.stops.empty()) p.color = p.stops.front().color;
    return p;
}

// ---- Canvas ----

Canvas::Canvas(Size size, double scale) : size_(size), scale_(scale) {
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale, scale);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

int Canvas::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Canvas::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

void Canvas::save() { cairo_save(cr_); }
void Canvas::restore() { cairo_restore(cr_); }
void Canvas::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }

void Canvas::scaleAbout(double sx, double sy, Point anchor) {
    cairo_translate(cr_, anchor.x, anchor.y);
    cairo_scale(cr_, sx == 0 ? 1e-9 : sx, sy == 0 ? 1e-9 : sy);
    cairo_translate(cr_, -anchor.x, -anchor.y);
}

void Canvas::rotateAbout(double radians, Point anchor) {
    cairo_translate(cr_, anchor.x, anchor.y);
    cairo_rotate(cr_, radians);
    cairo_translate(cr_, -anchor.x, -anchor.y);
}

void Canvas::appendPath(const Path& path) {
    cairo_new_path(cr_);
    for (const auto& op : path.ops()) {
        switch (op.kind) {
            case Path::Op::Kind::move:
                cairo_move_to(cr_, op.p[0].x, op.p[0].y);
                break;
            case Path::Op::Kind::line:
                cairo_line_to(cr_, op.p[0].x, op.p[0].y);
                break;
            case Path::Op::Kind::curve:
                cairo_curve_to(cr_, op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, op.p[2].x, op.p[2].y);
                break;
            case Path::Op::Kind::close:
                cairo_close_path(cr_);
                break;
        }
    }
}

void Canvas::clip(const Path& path, bool evenOdd) {
    appendPath(path);
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void Canvas::setPaint(const Paint& paint, const Rect& pathBounds) {
    if (paint.stops.empty()) {
        cairo_set_source_rgba(cr_, paint.color.r, paint.color.g, paint.color.b, paint.color.a);
        return;
    }
    Rect box = paint.box.isNull() ? pathBounds : paint.box;
    if (box.isNull()) box = Rect(0, 0, size_.width, size_.height);
    double x0 = box.minX() + paint.startUnit.x * box.width();
    double y0 = box.minY() + paint.startUnit.y * box.height();
    double x1 = box.minX() + paint.endUnit.x * box.width();
    double y1 = box.minY() + paint.endUnit.y * box.height();
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const auto& s : paint.stops)
        cairo_pattern_add_color_stop_rgba(pattern, s.location, s.color.r, s.color.g, s.color.b, s.color.a);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
}

void Canvas::fill(const Path& path, const Paint& paint, bool evenOdd) {
    setPaint(paint, path.bounds());
    appendPath(path);
    if (evenOdd) cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr_);
    if (evenOdd) cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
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
cairo_operator_t toCairo(BlendMode m) {
    switch (m) {
        case BlendMode::destinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::sourceIn:
            return CAIRO_OPERATOR_IN;
        case BlendMode::multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::plusLighter:
            return CAIRO_OPERATOR_ADD;
        default:
            return CAIRO_OPERATOR_OVER;
    }
}
}  // namespace

void Canvas::stroke(const Path& path, const StrokeStyle& style, const Paint& paint) {
    setPaint(paint, path.bounds());
    appendPath(path);
    cairo_set_line_width(cr_, style.lineWidth);
    cairo_set_line_cap(cr_, toCairo(style.cap));
    cairo_set_line_join(cr_, toCairo(style.join));
    cairo_set_miter_limit(cr_, style.miterLimit);
    cairo_set_dash(cr_, style.dash.empty() ? nullptr : style.dash.data(), static_cast<int>(style.dash.size()),
                   style.dashPhase);
    cairo_stroke(cr_);
}

void Canvas::strokeInside(const Path& path, const StrokeStyle& style, const Paint& paint) {
    save();
    clip(path);
    StrokeStyle doubled = style;
    doubled.lineWidth = style.lineWidth * 2;
    stroke(path, doubled, paint);
    restore();
}

void Canvas::clear(RGBA color) {
    save();
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, color.r, color.g, color.b, color.a);
    cairo_paint(cr_);
    restore();
}

void Canvas::shadow(const Path& path, RGBA color, double radius, Vector offset) {
    if (path.empty() || color.a <= 0) return;
    // Draw the silhouette into a scratch image with room for the blur, blur
    // it, then paint it here.
    Rect b = path.bounds();
    double pad = std::ceil(radius * 3) + 1;
    Rect area = b.insetBy(-pad, -pad);
    Canvas scratch(area.size, scale_);
    scratch.translate(-area.minX(), -area.minY());
    scratch.fill(path, Paint::solid(color));
    gaussianBlur(scratch.surface_, 0, 0, scratch.pixelWidth(), scratch.pixelHeight(), radius * scale_);
    drawCanvas(scratch, {area.minX() + offset.dx, area.minY() + offset.dy});
}

void Canvas::beginLayer() { cairo_push_group(cr_); }

void Canvas::endLayer(double opacity, BlendMode mode) {
    cairo_pop_group_to_source(cr_);
    cairo_save(cr_);
    cairo_set_operator(cr_, toCairo(mode));
    cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
    cairo_restore(cr_);
}

void Canvas::beginMask() { cairo_push_group(cr_); }

void Canvas::endMaskedLayer() {
    // Stack: [content][mask]. The mask's alpha decides what of the content shows.
    cairo_pattern_t* mask = cairo_pop_group(cr_);
    cairo_pop_group_to_source(cr_);
    cairo_mask(cr_, mask);
    cairo_pattern_destroy(mask);
}

void Canvas::blur(const Rect& region, double radius) {
    cairo_surface_flush(surface_);
    Rect px(region.minX() * scale_, region.minY() * scale_, region.width() * scale_, region.height() * scale_);
    Rect bounds(0, 0, pixelWidth(), pixelHeight());
    Rect clipped = px.integral().intersection(bounds);
    if (clipped.isEmpty()) return;
    gaussianBlur(surface_, static_cast<int>(clipped.minX()), static_cast<int>(clipped.minY()),
                 static_cast<int>(clipped.width()), static_cast<int>(clipped.height()), radius * scale_);
}

void Canvas::adjustColors(const Rect& region, double brightness, double saturation) {
    Rect px(region.minX() * scale_, region.minY() * scale_, region.width() * scale_, region.height() * scale_);
    Rect clipped = px.integral().intersection(Rect(0, 0, pixelWidth(), pixelHeight()));
    if (clipped.isEmpty()) return;
    render::adjustColors(surface_, static_cast<int>(clipped.minX()), static_cast<int>(clipped.minY()),
                         static_cast<int>(clipped.width()), static_cast<int>(clipped.height()), brightness, saturation);
}

namespace {
// A popped group as an image surface with its pixel size, or null when the
// group is not backed by one (it always is on an image canvas).
cairo_surface_t* groupImage(cairo_pattern_t* pattern, int& width, int& height) {
    cairo_surface_t* s = nullptr;
    if (cairo_pattern_get_surface(pattern, &s) != CAIRO_STATUS_SUCCESS || !s) return nullptr;
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    cairo_surface_flush(s);
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
    return s;
}
}  // namespace

void Canvas::endLayerBlurred(double radius, double opacity) {
    cairo_pattern_t* layer = cairo_pop_group(cr_);
    int w = 0, h = 0;
    if (cairo_surface_t* s = groupImage(layer, w, h)) gaussianBlur(s, 0, 0, w, h, radius * scale_);
    cairo_set_source(cr_, layer);
    cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
    cairo_pattern_destroy(layer);
}

void Canvas::endLayerAdjusted(double brightness, double saturation, double opacity) {
    cairo_pattern_t* layer = cairo_pop_group(cr_);
    int w = 0, h = 0;
    if (cairo_surface_t* s = groupImage(layer, w, h)) render::adjustColors(s, 0, 0, w, h, brightness, saturation);
    cairo_set_source(cr_, layer);
    cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
    cairo_pattern_destroy(layer);
}

void Canvas::endLayerWithShadow(RGBA color, double radius, Vector offset, double opacity) {
    cairo_pattern_t* layer = cairo_pop_group(cr_);
    if (color.a > 0) {
        // The silhouette: the layer's alpha in the shadow's colour, blurred,
        // then painted offset beneath the layer.
        cairo_push_group(cr_);
        cairo_set_source_rgba(cr_, color.r, color.g, color.b, color.a);
        cairo_mask(cr_, layer);
        cairo_pattern_t* silhouette = cairo_pop_group(cr_);
        int w = 0, h = 0;
        if (cairo_surface_t* s = groupImage(silhouette, w, h)) gaussianBlur(s, 0, 0, w, h, radius * scale_);
        cairo_save(cr_);
        cairo_translate(cr_, offset.dx, offset.dy);
        cairo_set_source(cr_, silhouette);
        cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
        cairo_restore(cr_);
        cairo_pattern_destroy(silhouette);
    }
    cairo_set_source(cr_, layer);
    cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
    cairo_pattern_destroy(layer);
}

void Canvas::drawImage(cairo_surface_t* image, const Rect& d, double opacity) {
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    if (w <= 0 || h <= 0 || d.isEmpty()) return;
    cairo_save(cr_);
    cairo_rectangle(cr_, d.minX(), d.minY(), d.width(), d.height());
    cairo_clip(cr_);
    cairo_translate(cr_, d.minX(), d.minY());
    cairo_scale(cr_, d.width() / w, d.height() / h);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
    cairo_restore(cr_);
}

void Canvas::drawCanvas(const Canvas& other, Point origin, double opacity) {
    cairo_surface_flush(other.surface_);
    cairo_save(cr_);
    cairo_translate(cr_, origin.x, origin.y);
    cairo_scale(cr_, 1 / other.scale_, 1 / other.scale_);
    cairo_set_source_surface(cr_, other.surface_, 0, 0);
    cairo_paint_with_alpha(cr_, opacity);
    cairo_restore(cr_);
}

Pixel Canvas::pixelAt(Point p) const {
    cairo_surface_flush(surface_);
    int x = static_cast<int>(std::floor(p.x * scale_));
    int y = static_cast<int>(std::floor(p.y * scale_));
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return {};
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
    int a = (v >> 24) & 0xff;
    if (a == 0) return {0, 0, 0, 0};
    auto un = [a](int c) { return std::min(255, (c * 255 + a / 2) / a); };
    return {un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a};
}

bool Canvas::writePng(const std::string& path) const {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- Blur ----

namespace {
// One box pass along rows (or columns when `vertical`) over premultiplied
// ARGB, with edges clamped.
void boxPass(uint32_t* base, int stride32, int width, int height, int r, bool vertical, std::vector<uint32_t>& line) {
    int lines = vertical ? width : height;
    int len = vertical ? height : width;
    if (r <= 0 || len == 0) return;
    line.resize(len);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uint32_t& { return vertical ? base[i * stride32 + l] : base[l * stride32 + i]; };
        for (int i = 0; i < len; ++i)
            line[i] = at(i);
        long sum[4] = {0, 0, 0, 0};
        auto add = [&](uint32_t v, int sign) {
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * long((v >> (8 * c)) & 0xff);
        };
        for (int i = -r; i <= r; ++i)
            add(line[std::clamp(i, 0, len - 1)], 1);
        int n = 2 * r + 1;
        for (int i = 0; i < len; ++i) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
            at(i) = out;
            add(line[std::clamp(i + r + 1, 0, len - 1)], 1);
            add(line[std::clamp(i - r, 0, len - 1)], -1);
        }
    }
}
}  // namespace

void adjustColors(cairo_surface_t* surface, int x0, int y0, int width, int height, double brightness,
                  double saturation) {
    if (width <= 0 || height <= 0) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = y0; y < y0 + height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = x0; x < x0 + width; ++x) {
            uint32_t v = row[x];
            double a = (v >> 24) & 0xff;
            if (a == 0) continue;
            double c[3] = {double((v >> 16) & 0xff), double((v >> 8) & 0xff), double(v & 0xff)};
            double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
            for (double& ch : c) {
                ch = luma + (ch - luma) * saturation + brightness * a;
                ch = std::clamp(ch, 0.0, a);
            }
            row[x] = (uint32_t(a) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
}

void gaussianBlur(cairo_surface_t* surface, int x, int y, int width, int height, double radius) {
    if (radius <= 0 || width <= 0 || height <= 0) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride32 = cairo_image_surface_get_stride(surface) / 4;
    uint32_t* base = reinterpret_cast<uint32_t*>(data) + y * stride32 + x;
    // Three box passes of this width give a gaussian of standard deviation ~radius/2,
    // which is how blur radii are meant.
    double sigma = radius / 2;
    int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<uint32_t> line;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(base, stride32, width, height, r, false, line);
        boxPass(base, stride32, width, height, r, true, line);
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace pellucor::platform::render
