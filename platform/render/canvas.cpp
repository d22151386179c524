#include "platform/render/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/render/cairo_drawing.h"
#include "platform/render/kept_shape_bitmaps.h"
#include "platform/render/mix_hash.h"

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
    // Points at infinity are left out, as a union of null rectangles leaves them.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const auto& op : ops_) {
        int n = op.kind == Op::Kind::curve ? 3 : op.kind == Op::Kind::close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            const Point& p = op.p[i];
            if (std::isinf(p.x) || std::isinf(p.y)) continue;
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
    if (!p.stops.empty()) p.color = p.stops.front().color;
    return p;
}

bool Paint::invisible() const {
    if (stops.empty()) return color.alpha <= 0;
    return std::all_of(stops.begin(), stops.end(), [](const GradientStop& s) { return s.color.alpha <= 0; });
}

// ---- Canvas ----

namespace {
std::atomic<std::uint64_t> nextCanvasIdentity{1};
}  // namespace

Canvas::Canvas(Size size, double scale) : size_(size), scale_(scale), identity_(nextCanvasIdentity++) {
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale, scale);
    // A quarter of a device pixel: curves flattened any finer look the same.
    cairo_set_tolerance(cr_, 0.25);
}

int Canvas::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Canvas::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

void Canvas::save() {
    cairo_save(cr_);
    ++depth_;
}
void Canvas::restore() {
    cairo_restore(cr_);
    --depth_;
    insideClips_.popTo(depth_);
}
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

void Canvas::clip(const Path& path, bool evenOdd, const Rect& inside) {
    appendPath(path);
    if (!inside.isNull() && !evenOdd) {
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        // The inside to whole pixels, inward.
        const PixelBox box{
            int(std::ceil(m.xx * inside.minX() + m.x0 - 1e-9)), int(std::ceil(m.yy * inside.minY() + m.y0 - 1e-9)),
            int(std::floor(m.xx * inside.maxX() + m.x0 + 1e-9)), int(std::floor(m.yy * inside.maxY() + m.y0 + 1e-9))};
        if (std::isfinite(inside.minX()) && std::isfinite(inside.maxX()) && std::isfinite(inside.minY()) &&
            std::isfinite(inside.maxY()) && insideClips_.push(cr_, evenOdd, box, depth_))
            return;
        appendPath(path);
    }
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

ClipRecord Canvas::clipRecord(const Path& path, bool evenOdd) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {path, evenOdd, {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}};
}

std::uint64_t ClipRecord::key() const {
    std::uint64_t h = mixHash(0, std::uint64_t(evenOdd));
    for (double v : matrix)
        h = mixHash(h, v);
    for (const auto& op : path.ops()) {
        h = mixHash(h, std::uint64_t(op.kind));
        for (const Point& p : op.p)
            h = mixHash(mixHash(h, p.x), p.y);
    }
    return h;
}

void Canvas::setPaint(const Paint& paint, const Rect& pathBounds) { setPaintOn(cr_, paint, pathBounds, size_); }

PixelBox Canvas::clipBox() const {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i)
        cairo_user_to_device(cr_, &xs[i], &ys[i]);
    auto [left, right] = std::minmax_element(xs, xs + 4);
    auto [top, bottom] = std::minmax_element(ys, ys + 4);
    return {int(std::floor(*left)), int(std::floor(*top)), int(std::ceil(*right)), int(std::ceil(*bottom))};
}

void Canvas::underClips(const Rect& userBounds, const std::function<void()>& op, bool splits) {
    PixelBox box = clipBox();
    if (!userBounds.isNull() && std::isfinite(userBounds.minX()) && std::isfinite(userBounds.maxX()) &&
        std::isfinite(userBounds.minY()) && std::isfinite(userBounds.maxY())) {
        double xs[4] = {userBounds.minX(), userBounds.maxX(), userBounds.minX(), userBounds.maxX()};
        double ys[4] = {userBounds.minY(), userBounds.minY(), userBounds.maxY(), userBounds.maxY()};
        for (int i = 0; i < 4; ++i)
            cairo_user_to_device(cr_, &xs[i], &ys[i]);
        auto [left, right] = std::minmax_element(xs, xs + 4);
        auto [top, bottom] = std::minmax_element(ys, ys + 4);
        // A pixel more each way for antialiasing.
        box = box.intersection({int(std::floor(*left)) - 1, int(std::floor(*top)) - 1, int(std::ceil(*right)) + 1,
                                int(std::ceil(*bottom)) + 1});
    }
    if (box.empty()) return;
    insideClips_.run(cr_, box, op, splits);
}
void Canvas::appendPath(const Path& path) { appendPathTo(cr_, path); }

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

std::size_t Canvas::keptBitmapPixels() const { return keptShapes_ ? keptShapes_->pixels() : 0; }

KeptShapeBitmaps& Canvas::keptShapes() {
    if (!keptShapes_) keptShapes_ = std::make_unique<KeptShapeBitmaps>();
    return *keptShapes_;
}

bool Canvas::paintTextBitmap(const std::string& key, Point origin, const Rect& ink, RGBA color,
                             const std::function<void(cairo_t*)>& draw) {
    settleClear();
    return keptShapes().paintText(cr_, key, origin, ink, color, draw);
}

bool Canvas::paintsNothing(const Paint& paint) const {
    return paint.invisible() && cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER;
}

void Canvas::fill(const Path& path, const Paint& paint, bool evenOdd) {
    settleClear();
    if (paintsNothing(paint)) return;
    // A fill is masked by its own outline in the pieces too: it is filled once.
    if (insideClips_.active())
        return underClips(
            path.bounds(), [&] { fill(path, paint, evenOdd); }, false);
    ++generation_;
    if (keptShapes().paintShape(cr_, path, paint, nullptr, evenOdd, size_)) return;
    setPaint(paint, path.bounds());
    appendPath(path);
    if (evenOdd) cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr_);
    if (evenOdd) cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

namespace {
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

void Canvas::stroke(const Path& path, const StrokeStyle& style, const Paint& paint, const Rect& hollow) {
    settleClear();
    if (paintsNothing(paint)) return;
    if (insideClips_.active()) {
        const double reach = style.lineWidth / 2 * std::max(style.miterLimit, 1.5);
        // Stroking costs more than the mask: the line is stroked once.
        return underClips(
            path.bounds().insetBy(-reach, -reach), [&] { stroke(path, style, paint, hollow); }, false);
    }
    ++generation_;
    if (keptShapes().paintShape(cr_, path, paint, &style, false, size_)) return;
    const Rect bounds = path.bounds();
    setPaint(paint, bounds);
    setStrokeOn(cr_, style);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (hollow.isNull() || hollow.isEmpty() || m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) {
        appendPath(path);
        cairo_stroke(cr_);
        return;
    }
    // A big outline: Cairo's work grows with the area it spans, so it is
    // stroked in the bands around the part it leaves empty, each clipped to
    // whole pixels, which split the pixels without touching their coverage.
    double grow = style.lineWidth / 2 * std::max(style.miterLimit, 1.5) + 2 / std::min(m.xx, m.yy);
    Rect outer = bounds.insetBy(-grow, -grow);
    // To device pixels: the outer edges outward, the hollow's inward.
    auto toDevice = [&](double x, double y) { return Point{m.xx * x + m.x0, m.yy * y + m.y0}; };
    Point o0 = toDevice(outer.minX(), outer.minY()), o1 = toDevice(outer.maxX(), outer.maxY());
    Point h0 = toDevice(hollow.minX(), hollow.minY()), h1 = toDevice(hollow.maxX(), hollow.maxY());
    double ox0 = std::floor(o0.x), oy0 = std::floor(o0.y), ox1 = std::ceil(o1.x), oy1 = std::ceil(o1.y);
    double hx0 = std::clamp(std::ceil(h0.x), ox0, ox1), hy0 = std::clamp(std::ceil(h0.y), oy0, oy1);
    double hx1 = std::clamp(std::floor(h1.x), hx0, ox1), hy1 = std::clamp(std::floor(h1.y), hy0, oy1);
    const double bands[4][4] = {{ox0, oy0, ox1, hy0}, {ox0, hy1, ox1, oy1}, {ox0, hy0, hx0, hy1}, {hx1, hy0, ox1, hy1}};
    for (const auto& band : bands) {
        if (band[2] <= band[0] || band[3] <= band[1]) continue;
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, band[0], band[1], band[2] - band[0], band[3] - band[1]);
        cairo_clip(cr_);
        cairo_set_matrix(cr_, &m);
        appendPath(path);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    cairo_new_path(cr_);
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
    if (insideClips_.active()) return underClips(Rect::null(), [&] { clear(color); });
    ++generation_;
    save();
    cairo_identity_matrix(cr_);
    const bool transparent = color.alpha == 0 && groupOutsideClip_.empty() && insideClips_.none();
    // The pixels the clip lets through whole, and whether it lets through nothing else.
    std::vector<PixelBox> boxes;
    bool wholePixels = false;
    if (transparent) {
        if (cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_)) {
            if (list->status == CAIRO_STATUS_SUCCESS) {
                wholePixels = true;
                const PixelBox canvas{0, 0, pixelWidth(), pixelHeight()};
                for (int i = 0; i < list->num_rectangles; ++i) {
                    const cairo_rectangle_t& r = list->rectangles[i];
                    const PixelBox box{int(std::ceil(r.x)), int(std::ceil(r.y)), int(std::floor(r.x + r.width)),
                                       int(std::floor(r.y + r.height))};
                    wholePixels = wholePixels && box.x0 == r.x && box.y0 == r.y && box.x1 == r.x + r.width &&
                                  box.y1 == r.y + r.height;
                    boxes.push_back(box.intersection(canvas));
                }
            }
            cairo_rectangle_list_destroy(list);
        }
    }
    if (wholePixels) {
        // Cleared when first drawn on or read, but for what a kept layer is
        // copied onto first.
        for (const PixelBox& box : boxes)
            if (!box.empty()) unclearedBoxes_.push_back(box);
    } else {
        settleClear();
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
        cairo_paint(cr_);
    }
    // The pixels the clip lets through whole are transparent now.
    if (transparent) {
        transparent_.reset(std::move(boxes));
        transparentGeneration_ = generation_;
    }
    restore();
}

bool Canvas::clipHoldsWhole(const PixelBox& box) const {
    bool holds = false;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    if (cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_)) {
        if (list->status == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < list->num_rectangles && !holds; ++i) {
                const cairo_rectangle_t& r = list->rectangles[i];
                holds = r.x <= box.x0 && r.y <= box.y0 && r.x + r.width >= box.x1 && r.y + r.height >= box.y1;
            }
        }
        cairo_rectangle_list_destroy(list);
    }
    cairo_restore(cr_);
    return holds;
}

void Canvas::settleClear(const PixelBox& keep) const {
    if (unclearedBoxes_.empty()) return;
    // A context of its own, so that the canvas's state (source, path, clip) stays as it is.
    cairo_t* c = cairo_create(surface_);
    cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
    for (const PixelBox& box : unclearedBoxes_) {
        const PixelBox kept = box.intersection(keep);
        for (const PixelBox& piece : kept.empty() ? std::vector<PixelBox>{box} : box.around(kept))
            cairo_rectangle(c, piece.x0, piece.y0, piece.x1 - piece.x0, piece.y1 - piece.y0);
    }
    cairo_fill(c);
    cairo_destroy(c);
    unclearedBoxes_.clear();
}

void Canvas::shadow(const Path& path, RGBA color, double radius, Vector offset) {
    settleClear();
    if (path.empty() || color.alpha <= 0) return;
    if (insideClips_.active()) return underClips(Rect::null(), [&] { shadow(path, color, radius, offset); });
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

void Canvas::beginLayer(const std::vector<ClipRecord>& clipsInside) {
    settleClear();
    if (clipsInside.empty()) {
        cairo_push_group(cr_);
        groupOutsideClip_.push_back(LayerClip::none);
        return;
    }
    // Set before the group, so that it is no larger than they leave, and
    // taken off again before it is composited.
    cairo_save(cr_);
    ++depth_;
    cairo_matrix_t now;
    cairo_get_matrix(cr_, &now);
    for (const ClipRecord& c : clipsInside) {
        cairo_matrix_t m{c.matrix[0], c.matrix[1], c.matrix[2], c.matrix[3], c.matrix[4], c.matrix[5]};
        cairo_set_matrix(cr_, &m);
        clip(c.path, c.evenOdd);
    }
    cairo_set_matrix(cr_, &now);
    cairo_push_group(cr_);
    groupOutsideClip_.push_back(LayerClip::own);
}

void Canvas::beginLayerOutsideClip(const Rect& area) {
    settleClear();
    cairo_save(cr_);
    ++depth_;
    insideClips_.isolate(depth_);
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, area.minX(), area.minY(), area.width(), area.height());
    cairo_clip(cr_);
    cairo_push_group(cr_);
    groupOutsideClip_.push_back(LayerClip::isolated);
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

// The device rectangles of a kept layer's image that hold any ink, in runs
// of 64-pixel tiles along each band; none when most of it is inked, so that
// it is painted at once.
std::vector<Rect> inkedTiles(cairo_surface_t* image, int width, int height) {
    constexpr int tile = 64;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(image, &ox, &oy);
    std::vector<Rect> runs;
    long inked = 0, tiles = 0;
    for (int ty = 0; ty < height; ty += tile) {
        const int th = std::min(tile, height - ty);
        int runStart = -1;
        // One step past the last tile closes the band's last run.
        for (int tx = 0; tx < width + tile; tx += tile) {
            bool any = false;
            if (tx < width) {
                ++tiles;
                const int tw = std::min(tile, width - tx);
                for (int y = ty; y < ty + th && !any; ++y) {
                    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride) + tx;
                    for (int x = 0; x < tw; ++x)
                        if (row[x] >> 24) {
                            any = true;
                            break;
                        }
                }
            }
            if (any) {
                ++inked;
                if (runStart < 0) runStart = tx;
            } else if (runStart >= 0) {
                runs.push_back(Rect(runStart - ox, ty - oy, std::min(tx, width) - runStart, th));
                runStart = -1;
            }
        }
    }
    if (inked * 4 > tiles * 3) return {};
    // Nothing inked at all still paints nothing.
    if (runs.empty()) runs.push_back(Rect(-ox, -oy, 0, 0));
    return runs;
}
}  // namespace

KeptLayer::KeptLayer(cairo_pattern_t* pattern, const double (&matrix)[6]) : pattern_(pattern) {
    std::copy(std::begin(matrix), std::end(matrix), matrix_);
}

KeptLayer::~KeptLayer() { cairo_pattern_destroy(pattern_); }

std::shared_ptr<KeptLayer> Canvas::endLayerKept() {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_pattern_t* layer = popGroup();
    double matrix[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    auto kept = std::make_shared<KeptLayer>(layer, matrix);
    int w = 0, h = 0;
    if (cairo_surface_t* image = groupImage(layer, w, h)) kept->inked_ = inkedTiles(image, w, h);
    paintKept(*kept);
    return kept;
}

bool Canvas::paintKept(const KeptLayer& layer) {
    // Nothing but kept layers painted onto the canvas since it was cleared.
    const bool ontoCleared = transparentGeneration_ == generation_ && groupOutsideClip_.empty() &&
                             cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER;
    ++generation_;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    double now[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    if (!std::equal(std::begin(now), std::end(now), layer.matrix_)) {
        if (ontoCleared) transparentGeneration_ = generation_;
        return false;
    }
    std::vector<PixelBox> painted;
    underClips(Rect::null(), [&] {
        cairo_set_source(cr_, layer.pattern_);
        const PixelBox reach = clipBox();
        if (layer.inked_.empty()) {
            painted.push_back(reach);
            // Over transparent pixels the layer's own are the result: copying
            // them costs a fraction of compositing them. The rest is
            // composited, in whole-pixel pieces that meet without a seam.
            const PixelBox copied =
                ontoCleared && !insideClips_.masking() ? transparent_.largestWithin(reach) : PixelBox{};
            if (copied.area() * 4 < reach.area()) {
                settleClear();
                return cairo_paint(cr_);
            }
            // What is copied over need not be cleared first, where the
            // clip lets every pixel of it through.
            settleClear(clipHoldsWhole(copied) ? copied : PixelBox{});
            auto paintIn = [&](const PixelBox& box, cairo_operator_t op) {
                if (box.empty()) return;
                cairo_save(cr_);
                cairo_identity_matrix(cr_);
                cairo_new_path(cr_);
                cairo_rectangle(cr_, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
                cairo_clip(cr_);
                cairo_set_operator(cr_, op);
                cairo_paint(cr_);
                cairo_restore(cr_);
            };
            paintIn(copied, CAIRO_OPERATOR_SOURCE);
            for (const PixelBox& rest : reach.around(copied))
                paintIn(rest, CAIRO_OPERATOR_OVER);
            return;
        }
        settleClear();
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        for (const Rect& r : layer.inked_) {
            cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
            painted.push_back(PixelBox{int(std::floor(r.minX())), int(std::floor(r.minY())), int(std::ceil(r.maxX())),
                                       int(std::ceil(r.maxY()))}
                                  .intersection(reach));
        }
        cairo_fill(cr_);
        cairo_restore(cr_);
    });
    if (ontoCleared) {
        for (const PixelBox& box : painted)
            transparent_.remove(box);
        transparentGeneration_ = generation_;
    }
    return true;
}

cairo_pattern_t* Canvas::popGroup() {
    ++generation_;
    cairo_pattern_t* layer = cairo_pop_group(cr_);
    const LayerClip clip = groupOutsideClip_.empty() ? LayerClip::none : groupOutsideClip_.back();
    if (!groupOutsideClip_.empty()) groupOutsideClip_.pop_back();
    // Back under the clip the layer was drawn outside of, or without the
    // clips set for its content alone.
    if (clip != LayerClip::none) {
        cairo_restore(cr_);
        if (clip == LayerClip::isolated) insideClips_.endIsolation();
        --depth_;
        insideClips_.popTo(depth_);
    }
    return layer;
}

void Canvas::endLayer(double opacity, BlendMode mode) {
    cairo_pattern_t* group = popGroup();
    cairo_set_source(cr_, group);
    cairo_pattern_destroy(group);
    underClips(Rect::null(), [&] {
        cairo_save(cr_);
        cairo_set_operator(cr_, toCairo(mode));
        cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
        cairo_restore(cr_);
    });
}

void Canvas::beginMask() {
    cairo_push_group(cr_);
    groupOutsideClip_.push_back(LayerClip::none);
}

void Canvas::endMaskedLayer() {
    // Stack: [content][mask]. The mask's alpha decides what of the content shows.
    cairo_pattern_t* mask = popGroup();
    cairo_pattern_t* content = popGroup();
    cairo_set_source(cr_, content);
    cairo_pattern_destroy(content);
    underClips(Rect::null(), [&] { cairo_mask(cr_, mask); });
    cairo_pattern_destroy(mask);
}

void Canvas::blur(const Rect& region, double radius) {
    settleClear();
    ++generation_;
    cairo_surface_flush(surface_);
    Rect px(region.minX() * scale_, region.minY() * scale_, region.width() * scale_, region.height() * scale_);
    Rect bounds(0, 0, pixelWidth(), pixelHeight());
    Rect clipped = px.integral().intersection(bounds);
    if (clipped.isEmpty()) return;
    gaussianBlur(surface_, static_cast<int>(clipped.minX()), static_cast<int>(clipped.minY()),
                 static_cast<int>(clipped.width()), static_cast<int>(clipped.height()), radius * scale_);
}

void Canvas::adjustColors(const Rect& region, double brightness, double saturation) {
    settleClear();
    ++generation_;
    Rect px(region.minX() * scale_, region.minY() * scale_, region.width() * scale_, region.height() * scale_);
    Rect clipped = px.integral().intersection(Rect(0, 0, pixelWidth(), pixelHeight()));
    if (clipped.isEmpty()) return;
    render::adjustColors(surface_, static_cast<int>(clipped.minX()), static_cast<int>(clipped.minY()),
                         static_cast<int>(clipped.width()), static_cast<int>(clipped.height()), brightness, saturation);
}

namespace {
// Blurred layers by their pixels: the same rows, knobs and cards are drawn
// frame after frame, and a blur costs far more than a look at the pixels.
class BlurCache {
  public:
    static BlurCache& shared() {
        static BlurCache cache;
        return cache;
    }
    ~BlurCache() {
        for (auto& [key, image] : images_)
            cairo_surface_destroy(image);
    }

    static uint64_t key(cairo_surface_t* s, double radius, bool alphaOnly) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const std::uint64_t knobs = mixHash(mixHash(0, radius), std::uint64_t(alphaOnly));
        // The alpha of a silhouette is its only input: the other channels do not change it.
        return mixPixels(knobs, cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), {0, 0, w, h},
                         alphaOnly ? 0xff000000u : 0xffffffffu);
    }

    // The blurred image for `key`, made by `blur` (in place on a copy of
    // `source`) when it is not kept yet. The caller holds the lock.
    cairo_surface_t* get(uint64_t key, cairo_surface_t* source, const std::function<void(cairo_surface_t*)>& blur) {
        if (auto it = images_.find(key); it != images_.end()) return it->second;
        int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_flush(copy);
        int from = cairo_image_surface_get_stride(source), to = cairo_image_surface_get_stride(copy);
        const unsigned char* src = cairo_image_surface_get_data(source);
        unsigned char* dst = cairo_image_surface_get_data(copy);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + std::size_t(y) * to, src + std::size_t(y) * from, std::size_t(w) * 4);
        cairo_surface_mark_dirty(copy);
        blur(copy);
        pixels_ += std::size_t(w) * h;
        order_.push_back(key);
        images_.emplace(key, copy);
        while (order_.size() > 1 && (order_.size() > 128 || pixels_ > (std::size_t(16) << 20))) {
            auto old = images_.find(order_.front());
            pixels_ -=
                std::size_t(cairo_image_surface_get_width(old->second)) * cairo_image_surface_get_height(old->second);
            cairo_surface_destroy(old->second);
            images_.erase(old);
            order_.pop_front();
        }
        return copy;
    }

    std::mutex mutex;

  private:
    std::unordered_map<uint64_t, cairo_surface_t*> images_;
    std::deque<uint64_t> order_;
    std::size_t pixels_ = 0;
};

// A pattern that paints `image` exactly where the group behind `layer` paints.
cairo_pattern_t* patternLike(cairo_pattern_t* layer, cairo_surface_t* group, cairo_surface_t* image) {
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(group, &ox, &oy);
    cairo_surface_set_device_offset(image, ox, oy);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t m;
    cairo_pattern_get_matrix(layer, &m);
    cairo_pattern_set_matrix(pattern, &m);
    return pattern;
}
}  // namespace

void Canvas::endLayerBlurred(double radius, double opacity) {
    cairo_pattern_t* layer = popGroup();
    int w = 0, h = 0;
    cairo_surface_t* group = groupImage(layer, w, h);
    if (!group) {
        cairo_set_source(cr_, layer);
    } else {
        double px = radius * scale_;
        auto& cache = BlurCache::shared();
        std::lock_guard lock(cache.mutex);
        cairo_surface_t* blurred = cache.get(BlurCache::key(group, px, false), group,
                                             [&](cairo_surface_t* s) { gaussianBlur(s, 0, 0, w, h, px); });
        cairo_pattern_t* pattern = patternLike(layer, group, blurred);
        cairo_set_source(cr_, pattern);
        cairo_pattern_destroy(pattern);
    }
    underClips(Rect::null(), [&] { cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0)); });
    cairo_pattern_destroy(layer);
}

void Canvas::endLayerAdjusted(double brightness, double saturation, double opacity) {
    cairo_pattern_t* layer = popGroup();
    int w = 0, h = 0;
    if (cairo_surface_t* s = groupImage(layer, w, h)) render::adjustColors(s, 0, 0, w, h, brightness, saturation);
    cairo_set_source(cr_, layer);
    underClips(Rect::null(), [&] { cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0)); });
    cairo_pattern_destroy(layer);
}

void Canvas::endLayerWithShadow(RGBA color, double radius, Vector offset, double opacity) {
    cairo_pattern_t* layer = popGroup();
    int w = 0, h = 0;
    cairo_surface_t* group = groupImage(layer, w, h);
    if (color.alpha > 0 && group) {
        // The silhouette: the layer's alpha, blurred, painted in the shadow's
        // colour and offset beneath the layer.
        double px = radius * scale_;
        auto& cache = BlurCache::shared();
        std::lock_guard lock(cache.mutex);
        cairo_surface_t* blurred = cache.get(BlurCache::key(group, px, true), group, [&](cairo_surface_t* s) {
            // Keep only the alpha, as opaque-black coverage.
            unsigned char* data = cairo_image_surface_get_data(s);
            int stride = cairo_image_surface_get_stride(s);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + std::size_t(y) * stride);
                for (int x = 0; x < w; ++x)
                    row[x] &= 0xff000000u;
            }
            cairo_surface_mark_dirty(s);
            gaussianBlur(s, 0, 0, w, h, px);
        });
        cairo_pattern_t* silhouette = patternLike(layer, group, blurred);
        cairo_save(cr_);
        cairo_translate(cr_, offset.dx, offset.dy);
        cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha * std::clamp(opacity, 0.0, 1.0));
        underClips(Rect::null(), [&] { cairo_mask(cr_, silhouette); });
        cairo_restore(cr_);
        cairo_pattern_destroy(silhouette);
    }
    cairo_set_source(cr_, layer);
    underClips(Rect::null(), [&] { cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0)); });
    cairo_pattern_destroy(layer);
}

void Canvas::drawImage(cairo_surface_t* image, const Rect& d, double opacity) {
    settleClear();
    if (insideClips_.active()) return underClips(d, [&] { drawImage(image, d, opacity); });
    ++generation_;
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
    settleClear();
    other.settleClear();
    if (insideClips_.active())
        return underClips(Rect(origin.x, origin.y, other.size_.width, other.size_.height),
                          [&] { drawCanvas(other, origin, opacity); });
    ++generation_;
    cairo_surface_flush(other.surface_);
    cairo_save(cr_);
    cairo_translate(cr_, origin.x, origin.y);
    cairo_scale(cr_, 1 / other.scale_, 1 / other.scale_);
    cairo_set_source_surface(cr_, other.surface_, 0, 0);
    cairo_paint_with_alpha(cr_, opacity);
    cairo_restore(cr_);
}

Canvas::PixelBounds Canvas::pixelBounds(const Rect& region) const {
    return {std::clamp(int(std::floor(region.minX() * scale_)), 0, pixelWidth()),
            std::clamp(int(std::floor(region.minY() * scale_)), 0, pixelHeight()),
            std::clamp(int(std::ceil(region.maxX() * scale_)), 0, pixelWidth()),
            std::clamp(int(std::ceil(region.maxY() * scale_)), 0, pixelHeight())};
}

std::uint64_t Canvas::pixelKey(const Rect& region) const {
    settleClear();
    cairo_surface_flush(surface_);
    const auto [x0, y0, x1, y1] = pixelBounds(region);
    return mixPixels(0, cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_),
                     {x0, y0, x1, y1});
}

bool Canvas::samePixelsAs(const Rect& region, std::vector<std::uint32_t>& copy) const {
    settleClear();
    const auto [x0, y0, x1, y1] = pixelBounds(region);
    std::size_t width = std::size_t(x1 - x0), rows = std::size_t(y1 - y0);
    // The region's corners lead, so a copy of another region never matches,
    // then the canvas and its generation when the copy was last compared.
    constexpr std::size_t header = 8;
    const std::uint32_t head[header] = {std::uint32_t(x0),          std::uint32_t(y0),
                                        std::uint32_t(x1),          std::uint32_t(y1),
                                        std::uint32_t(identity_),   std::uint32_t(identity_ >> 32),
                                        std::uint32_t(generation_), std::uint32_t(generation_ >> 32)};
    bool sameRegion = copy.size() == header + width * rows && std::equal(head, head + 4, copy.begin());
    // Nothing drawn since: the same pixels, unless they were written from outside.
    if (sameRegion && !writtenOutside_ && std::equal(head, head + header, copy.begin())) return true;
    bool same = sameRegion;
    if (!same) copy.resize(header + width * rows);
    std::copy(head, head + header, copy.begin());
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* row = data + std::size_t(y0 + int(y)) * stride + std::size_t(x0) * 4;
        std::uint32_t* kept = copy.data() + header + y * width;
        if (same && std::memcmp(row, kept, width * 4) == 0) continue;
        same = false;
        std::memcpy(kept, row, width * 4);
    }
    return same;
}

Pixel Canvas::pixelAt(Point p) const {
    settleClear();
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
    settleClear();
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- Blur ----

namespace {
// The blur works on the region split into four planes of one channel each,
// so that the column passes run along whole rows of one plane at a time and
// the compiler can vectorise them. Dividing by the box width is a multiply by
// its reciprocal in 2^-24 steps (255 · 2^24 still fits 32 bits).
struct Planes {
    int width = 0, height = 0;
    std::vector<uint16_t> data[4];
    uint16_t* row(int c, int y) { return data[c].data() + std::size_t(y) * width; }
};

__attribute__((optimize("O3"))) void boxRows(Planes& p, int r, std::vector<uint16_t>& line) {
    const uint32_t n = 2 * r + 1, inverse = (1u << 24) / n;
    line.resize(p.width);
    for (int c = 0; c < 4; ++c) {
        for (int y = 0; y < p.height; ++y) {
            uint16_t* row = p.row(c, y);
            std::copy(row, row + p.width, line.begin());
            uint32_t sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += line[std::clamp(i, 0, p.width - 1)];
            for (int x = 0; x < p.width; ++x) {
                row[x] = uint16_t((sum * inverse + (1u << 23)) >> 24);
                sum += line[std::min(x + r + 1, p.width - 1)];
                sum -= line[std::max(x - r, 0)];
            }
        }
    }
}

__attribute__((optimize("O3"))) void boxColumns(Planes& p, int r, std::vector<uint16_t>& copy,
                                                std::vector<uint32_t>& sums) {
    const uint32_t n = 2 * r + 1, inverse = (1u << 24) / n;
    const int w = p.width, h = p.height;
    for (int c = 0; c < 4; ++c) {
        copy.assign(p.data[c].begin(), p.data[c].end());
        auto src = [&](int y) { return copy.data() + std::size_t(std::clamp(y, 0, h - 1)) * w; };
        sums.assign(w, 0);
        uint32_t* s = sums.data();
        for (int i = -r; i <= r; ++i) {
            const uint16_t* in = src(i);
            for (int x = 0; x < w; ++x)
                s[x] += in[x];
        }
        for (int y = 0; y < h; ++y) {
            uint16_t* out = p.row(c, y);
            const uint16_t* add = src(y + r + 1);
            const uint16_t* sub = src(y - r);
            for (int x = 0; x < w; ++x) {
                out[x] = uint16_t((s[x] * inverse + (1u << 23)) >> 24);
                s[x] += add[x];
                s[x] -= sub[x];
            }
        }
    }
}

__attribute__((optimize("O3"))) void blurInPlace(cairo_surface_t* surface, int x0, int y0, int width, int height,
                                                 double radius) {
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride32 = cairo_image_surface_get_stride(surface) / 4;
    uint32_t* base = reinterpret_cast<uint32_t*>(data) + std::size_t(y0) * stride32 + x0;
    // Three box passes of this width give a gaussian of standard deviation ~radius/2,
    // which is how blur radii are meant.
    double sigma = radius / 2;
    int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    Planes p;
    p.width = width;
    p.height = height;
    for (auto& plane : p.data)
        plane.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = base + std::size_t(y) * stride32;
        for (int c = 0; c < 4; ++c) {
            uint16_t* out = p.row(c, y);
            for (int x = 0; x < width; ++x)
                out[x] = uint16_t((in[x] >> (8 * c)) & 0xff);
        }
    }
    std::vector<uint16_t> line, copy;
    std::vector<uint32_t> sums;
    for (int pass = 0; pass < 3; ++pass) {
        boxRows(p, r, line);
        boxColumns(p, r, copy, sums);
    }
    for (int y = 0; y < height; ++y) {
        uint32_t* out = base + std::size_t(y) * stride32;
        const uint16_t *b = p.row(0, y), *g = p.row(1, y), *rr = p.row(2, y), *a = p.row(3, y);
        for (int x = 0; x < width; ++x)
            out[x] = uint32_t(b[x]) | (uint32_t(g[x]) << 8) | (uint32_t(rr[x]) << 16) | (uint32_t(a[x]) << 24);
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
    // A wide blur loses nothing at a lower resolution: blur a copy shrunk by
    // `k` and stretch it back.
    int k = std::clamp(static_cast<int>(radius / 8), 1, 8);
    if (k == 1 || width < 4 * k || height < 4 * k) {
        blurInPlace(surface, x, y, width, height, radius);
        cairo_surface_mark_dirty(surface);
        return;
    }
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(surface, &ox, &oy);
    cairo_surface_set_device_offset(surface, 0, 0);
    int sw = (width + k - 1) / k, sh = (height + k - 1) / k;
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    {
        // Each small pixel is the average of its k × k block (clamped at the edges).
        const unsigned char* src = cairo_image_surface_get_data(surface);
        int stride32 = cairo_image_surface_get_stride(surface) / 4;
        const uint32_t* base = reinterpret_cast<const uint32_t*>(src) + std::size_t(y) * stride32 + x;
        unsigned char* dst = cairo_image_surface_get_data(small);
        int dstride32 = cairo_image_surface_get_stride(small) / 4;
        std::vector<uint32_t> sums(std::size_t(sw) * 4);
        for (int by = 0; by < sh; ++by) {
            std::fill(sums.begin(), sums.end(), 0);
            int y0 = by * k, y1 = std::min(height, y0 + k);
            for (int yy = y0; yy < y1; ++yy) {
                const uint32_t* row = base + std::size_t(yy) * stride32;
                for (int bx = 0; bx < sw; ++bx) {
                    uint32_t* sum = &sums[std::size_t(bx) * 4];
                    for (int xx = bx * k, end = std::min(width, xx + k); xx < end; ++xx) {
                        uint32_t v = row[xx];
                        sum[0] += v & 0xff;
                        sum[1] += (v >> 8) & 0xff;
                        sum[2] += (v >> 16) & 0xff;
                        sum[3] += v >> 24;
                    }
                }
            }
            uint32_t* out = reinterpret_cast<uint32_t*>(dst) + std::size_t(by) * dstride32;
            for (int bx = 0; bx < sw; ++bx) {
                uint32_t count = uint32_t((y1 - y0) * (std::min(width, (bx + 1) * k) - bx * k));
                const uint32_t* sum = &sums[std::size_t(bx) * 4];
                out[bx] =
                    (sum[0] / count) | ((sum[1] / count) << 8) | ((sum[2] / count) << 16) | ((sum[3] / count) << 24);
            }
        }
    }
    cairo_surface_mark_dirty(small);
    blurInPlace(small, 0, 0, sw, sh, radius / k);
    cairo_surface_mark_dirty(small);
    cairo_t* up = cairo_create(surface);
    cairo_rectangle(up, x, y, width, height);
    cairo_clip(up);
    cairo_translate(up, x, y);
    cairo_scale(up, k, k);
    cairo_set_source_surface(up, small, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(up), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(up), CAIRO_EXTEND_PAD);
    cairo_set_operator(up, CAIRO_OPERATOR_SOURCE);
    cairo_paint(up);
    cairo_destroy(up);
    cairo_surface_destroy(small);
    cairo_surface_flush(surface);
    cairo_surface_set_device_offset(surface, ox, oy);
}

}  // namespace pellucor::platform::render
