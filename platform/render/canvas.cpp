/*
 * Draws paths, images and layers onto a Cairo ARGB32 image surface, with canvas units scaled to
 * device pixels once at construction. Drawing calls first settle any clear that was put off, then
 * run under the clip outlines held in insideClips_, which Cairo's own clip does not know of.
 * Layers are Cairo groups: each begin pushes an entry on groupOutsideClip_ that popGroup takes off
 * to undo the same steps, so begins and ends must pair up, as must save and restore. Calls such as
 * fill and clear raise generation_, and what is remembered about the pixels holds only while that
 * count matches.
 */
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

#include "platform/render/blur_cache.h"
#include "platform/render/cairo_drawing.h"
#include "platform/render/deferred_clear.h"
#include "platform/render/kept_shape_bitmaps.h"
#include "platform/render/mix_hash.h"

namespace pellucor::platform::render {

// ---- Canvas ----

namespace {
// Goes up by one for each canvas made, so samePixelsAs can tell a copy taken from one canvas from
// that of another at the same generation.
std::atomic<std::uint64_t> nextCanvasIdentity{1};
}  // namespace

Canvas::Canvas(Size size, double scale) : size_(size), scale_(scale), identity_(nextCanvasIdentity++) {
    // Rounded up so that a part pixel at the edge has room, and at least 1: a width of 100.5 at
    // scale 1.5 is 150.75, so 151 pixels.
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

// depth_ counts the saves in force. clip hands it over with each outline it gives to insideClips_,
// so that restore knows which ones to drop.
void Canvas::save() {
    cairo_save(cr_);
    ++depth_;
}
// Cairo brings back its own clip, but the held outlines are not part of its state and are dropped
// by depth.
void Canvas::restore() {
    cairo_restore(cr_);
    --depth_;
    insideClips_.popTo(depth_);
}
void Canvas::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }

// The translation written last applies to points first: the anchor goes to the origin, is scaled
// there and comes back, so it stays where it was.
void Canvas::scaleAbout(double sx, double sy, Point anchor) {
    cairo_translate(cr_, anchor.x, anchor.y);
    // A scale of zero would leave a matrix without an inverse, which puts a Cairo context into a
    // lasting error state; 1e-9 shrinks to nothing visible instead.
    cairo_scale(cr_, sx == 0 ? 1e-9 : sx, sy == 0 ? 1e-9 : sy);
    cairo_translate(cr_, -anchor.x, -anchor.y);
}

void Canvas::rotateAbout(double radians, Point anchor) {
    cairo_translate(cr_, anchor.x, anchor.y);
    cairo_rotate(cr_, radians);
    cairo_translate(cr_, -anchor.x, -anchor.y);
}

// Narrows the clip to the path. With an inside given and the winding rule, the outline is first
// offered to insideClips_; if that takes it, this function leaves Cairo's clip alone, and drawing
// must go through underClips to be masked by it.
void Canvas::clip(const Path& path, bool evenOdd, const Rect& inside) {
    appendPath(path);
    if (!inside.isNull() && !evenOdd) {
        // With a scale of 2 and an offset of 0.5, an inside from 1 to 10 lies at 2.5 to 20.5 and
        // is kept as 3 to 20. The 1e-9 keeps an edge that is off a whole pixel by rounding error
        // alone from losing that pixel.
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        // The inside to whole pixels, inward.
        const PixelBox box{
            int(std::ceil(m.xx * inside.minX() + m.x0 - 1e-9)), int(std::ceil(m.yy * inside.minY() + m.y0 - 1e-9)),
            int(std::floor(m.xx * inside.maxX() + m.x0 + 1e-9)), int(std::floor(m.yy * inside.maxY() + m.y0 + 1e-9))};
        if (std::isfinite(inside.minX()) && std::isfinite(inside.maxX()) && std::isfinite(inside.minY()) &&
            std::isfinite(inside.maxY()) && insideClips_.push(cr_, evenOdd, box, depth_))
            return;
        // Set again, so that the clip below does not depend on the path the refused push left
        // behind.
        appendPath(path);
    }
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    // fill sets the rule only for even-odd paths and relies on winding being in force otherwise.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

// The matrix is kept with the path because the path's coordinates mean nothing without it;
// beginLayer reads the six values back in this order.
ClipRecord Canvas::clipRecord(const Path& path, bool evenOdd) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {path, evenOdd, {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}};
}

// Each step mixes into the hash so far, so the order of the ops counts. The kind goes in as well,
// since the same points under another kind draw another shape.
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

// All four corners are converted, as under a rotation any of them may be the extreme one. A user
// box from 0 to 10 each way, turned by 45 degrees, spans -7.07 to 7.07 across and 0 to 14.14 down,
// and gives the box -8, 0, 8, 15.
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

// Runs op with the held outlines applied, over the pixels userBounds can reach. Callers such as
// fill pass themselves as op and test insideClips_.active() again inside it, so that must be false
// while op runs or the call would come round without end.
void Canvas::underClips(const Rect& userBounds, const std::function<void()>& op, bool splits) {
    PixelBox box = clipBox();
    // Null or infinite bounds say nothing about the reach, so the whole clip box stands.
    if (!userBounds.isNull() && std::isfinite(userBounds.minX()) && std::isfinite(userBounds.maxX()) &&
        std::isfinite(userBounds.minY()) && std::isfinite(userBounds.maxY())) {
        double xs[4] = {userBounds.minX(), userBounds.maxX(), userBounds.minX(), userBounds.maxX()};
        double ys[4] = {userBounds.minY(), userBounds.minY(), userBounds.maxY(), userBounds.maxY()};
        for (int i = 0; i < 4; ++i)
            cairo_user_to_device(cr_, &xs[i], &ys[i]);
        // Corners at 10.2 and 20.5 across round out to 10 and 21 and become 9 and 22 with the
        // margin.
        auto [left, right] = std::minmax_element(xs, xs + 4);
        auto [top, bottom] = std::minmax_element(ys, ys + 4);
        // A pixel more each way for antialiasing.
        box = box.intersection({int(std::floor(*left)) - 1, int(std::floor(*top)) - 1, int(std::ceil(*right)) + 1,
                                int(std::ceil(*bottom)) + 1});
    }
    underClipsWithin(box, op, splits);
}

// With an empty box op is not run at all, so callers must not count on anything it does besides
// drawing.
void Canvas::underClipsWithin(const PixelBox& box, const std::function<void()>& op, bool splits) {
    if (box.empty()) return;
    insideClips_.run(cr_, box, op, splits);
}
void Canvas::appendPath(const Path& path) { appendPathTo(cr_, path); }

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

std::size_t Canvas::keptBitmapPixels() const { return keptShapes_ ? keptShapes_->pixels() : 0; }

// Made on first use; until then keptBitmapPixels reports 0 without creating it.
KeptShapeBitmaps& Canvas::keptShapes() {
    if (!keptShapes_) keptShapes_ = std::make_unique<KeptShapeBitmaps>();
    return *keptShapes_;
}

bool Canvas::paintTextBitmap(const std::string& key, Point origin, const Rect& ink, RGBA color,
                             const std::function<void(cairo_t*)>& draw) {
    settleClear();
    return keptShapes().paintText(cr_, key, origin, ink, color, draw);
}

// The operator matters: under one such as SOURCE, an invisible paint would still replace what is
// there.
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
    // Raised before either way of painting below. With outlines held, the outer call has returned
    // by now and the calls made from underClips raise it.
    ++generation_;
    // True means the shape has been painted already. The null style marks a fill, where stroke
    // passes its own.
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
        // A mode without a case here is composited as plain over.
        default:
            return CAIRO_OPERATOR_OVER;
    }
}
}  // namespace

// Strokes at once, or in bands when `hollow` is given. `hollow` is in user units and must hold no
// part of the line: whatever lies within its whole pixels is left out of the bands.
void Canvas::stroke(const Path& path, const StrokeStyle& style, const Paint& paint, const Rect& hollow) {
    settleClear();
    if (paintsNothing(paint)) return;
    if (insideClips_.active()) {
        // A line reaches half its width beyond the path, and up to the miter limit times that at a
        // sharp corner: width 4 with limit 10 reaches 20. The floor of 1.5 covers the corners of
        // square caps, at about 1.42 half widths.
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
    // The bands need upright rectangles to stay upright and minimum edges to stay minimum, so a
    // turned, skewed or mirrored matrix takes the plain stroke.
    if (hollow.isNull() || hollow.isEmpty() || m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) {
        appendPath(path);
        cairo_stroke(cr_);
        return;
    }
    // A big outline: Cairo's work grows with the area it spans, so it is
    // stroked in the bands around the part it leaves empty, each clipped to
    // whole pixels, which split the pixels without touching their coverage.
    double grow = style.lineWidth / 2 * std::max(style.miterLimit, 1.5) + 2 / std::min(m.xx, m.yy);
    // The margin added to the line's reach is two device pixels in user units: width 2, limit 10
    // and scale 2 grow the bounds by 10 + 1 = 11.
    Rect outer = bounds.insetBy(-grow, -grow);
    // To device pixels: the outer edges outward, the hollow's inward.
    auto toDevice = [&](double x, double y) { return Point{m.xx * x + m.x0, m.yy * y + m.y0}; };
    Point o0 = toDevice(outer.minX(), outer.minY()), o1 = toDevice(outer.maxX(), outer.maxY());
    Point h0 = toDevice(hollow.minX(), hollow.minY()), h1 = toDevice(hollow.maxX(), hollow.maxY());
    double ox0 = std::floor(o0.x), oy0 = std::floor(o0.y), ox1 = std::ceil(o1.x), oy1 = std::ceil(o1.y);
    // The hollow is held within the outer box and its far edges never fall before its near ones.
    // One too thin to hold a whole pixel shrinks to nothing, and the bands then meet and cover
    // everything.
    double hx0 = std::clamp(std::ceil(h0.x), ox0, ox1), hy0 = std::clamp(std::ceil(h0.y), oy0, oy1);
    double hx1 = std::clamp(std::floor(h1.x), hx0, ox1), hy1 = std::clamp(std::floor(h1.y), hy0, oy1);
    // Top and bottom take the full width, the sides only the rows between, so no pixel is painted
    // twice, which would show with a translucent paint. An outer box 0 to 100 with a hollow 10 to
    // 90 gives rows 0 to 10 and 90 to 100, then columns 0 to 10 and 90 to 100.
    const double bands[4][4] = {{ox0, oy0, ox1, hy0}, {ox0, hy1, ox1, oy1}, {ox0, hy0, hx0, hy1}, {hx1, hy0, ox1, hy1}};
    for (const auto& band : bands) {
        if (band[2] <= band[0] || band[3] <= band[1]) continue;
        cairo_save(cr_);
        // The identity puts the band's rectangle on whole device pixels; the matrix comes back
        // before the path is added, so that shape and line width are in user units again. The
        // source stays put, as Cairo fixes it to the user space in force when it was set.
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, band[0], band[1], band[2] - band[0], band[3] - band[1]);
        cairo_clip(cr_);
        cairo_set_matrix(cr_, &m);
        appendPath(path);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    // Cairo's save and restore do not cover the path, so none is left behind even when every band
    // was empty.
    cairo_new_path(cr_);
}

// Half of a line centred on the path falls outside it. Stroking at twice the width and clipping to
// the path leaves the full width inside: 3 is stroked as 6, of which 3 show.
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
    // Makes user units device pixels, as in the box given to clipPixels below.
    cairo_identity_matrix(cr_);
    // Only a fully transparent clear of the canvas itself can be put off: an open layer is another
    // surface, and held outlines would let some pixels through only in part.
    const bool transparent = color.alpha == 0 && groupOutsideClip_.empty() && insideClips_.none();
    // The pixels the clip lets through whole, and whether it lets through nothing else.
    ClipPixels clipped;
    if (transparent) clipped = clipPixels(cr_, {0, 0, pixelWidth(), pixelHeight()});
    if (clipped.wholePixelsOnly) {
        // Cleared when first drawn on or read, but for what a kept layer is
        // copied onto first.
        for (const PixelBox& box : clipped.boxes)
            laterClear_.add(box);
    } else {
        settleClear();
        // Replaces the pixels instead of blending over them, so a translucent colour clears too;
        // restore below puts the operator back.
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
        cairo_paint(cr_);
    }
    // The pixels the clip lets through whole are transparent now.
    if (transparent) {
        // These boxes hold only while transparentGeneration_ equals generation_. Any call that
        // raises the count thereby makes them stale without touching them; paintKept carries them
        // on.
        transparent_.reset(std::move(clipped.boxes));
        transparentGeneration_ = generation_;
    }
    restore();
}

void Canvas::shadow(const Path& path, RGBA color, double radius, Vector offset) {
    settleClear();
    if (path.empty() || color.alpha <= 0) return;
    // No bounds are passed, because the blur and the offset take the shadow beyond the path's own.
    if (insideClips_.active()) return underClips(Rect::null(), [&] { shadow(path, color, radius, offset); });
    // Draw the silhouette into a scratch image with room for the blur, blur
    // it, then paint it here.
    Rect b = path.bounds();
    // Three radii and a unit more on each side: a radius of 4 gives 13. A path 10 wide starting at
    // x 20 then gets a scratch 36 wide starting at 7.
    double pad = std::ceil(radius * 3) + 1;
    Rect area = b.insetBy(-pad, -pad);
    Canvas scratch(area.size, scale_);
    // Brings the area's corner to the scratch's origin; drawCanvas below puts it back and adds the
    // offset.
    scratch.translate(-area.minX(), -area.minY());
    scratch.fill(path, Paint::solid(color));
    gaussianBlur(scratch.surface_, 0, 0, scratch.pixelWidth(), scratch.pixelHeight(), radius * scale_);
    drawCanvas(scratch, {area.minX() + offset.dx, area.minY() + offset.dy});
}

void Canvas::beginLayer(const std::vector<ClipRecord>& clipsInside) {
    settleClear();
    // No cairo_save is made here, and the entry `none` tells popGroup not to restore one.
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
        // Each clip is set under the matrix it was recorded with. Cairo keeps a clip in device
        // space, so it stays in place when the matrix from before the loop is put back.
        cairo_matrix_t m{c.matrix[0], c.matrix[1], c.matrix[2], c.matrix[3], c.matrix[4], c.matrix[5]};
        cairo_set_matrix(cr_, &m);
        clip(c.path, c.evenOdd);
    }
    cairo_set_matrix(cr_, &now);
    cairo_push_group(cr_);
    groupOutsideClip_.push_back(LayerClip::own);
}

// Starts a layer that ignores the clips in force and is bounded by `area` alone, so that they
// apply once, when popGroup has brought them back and the layer is composited.
void Canvas::beginLayerOutsideClip(const Rect& area) {
    settleClear();
    cairo_save(cr_);
    ++depth_;
    // cairo_reset_clip drops Cairo's clip only, so the held outlines have to be set aside
    // separately, until popGroup ends the isolation.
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
    // The pattern keeps ownership: the surface returned is borrowed and lasts no longer than the
    // pattern does.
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
    // The image's first pixel lies at device position -ox, -oy: a layer that starts at 100 across
    // has an offset of -100. Hence the subtractions below.
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(image, &ox, &oy);
    std::vector<Rect> runs;
    long inked = 0, tiles = 0;
    for (int ty = 0; ty < height; ty += tile) {
        const int th = std::min(tile, height - ty);
        // Negative while no run is open.
        int runStart = -1;
        // One step past the last tile closes the band's last run.
        for (int tx = 0; tx < width + tile; tx += tile) {
            bool any = false;
            if (tx < width) {
                ++tiles;
                const int tw = std::min(tile, width - tx);
                for (int y = ty; y < ty + th && !any; ++y) {
                    // The top byte of an ARGB32 pixel is its alpha, so the shift is zero just
                    // where the pixel is fully transparent.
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
                // In an image 150 wide with the tiles at 64 and 128 inked, the run closes at step
                // 192 and is cut to the image's edge: 150 - 64 = 86 wide.
                runs.push_back(Rect(runStart - ox, ty - oy, std::min(tx, width) - runStart, th));
                runStart = -1;
            }
        }
    }
    // More than three quarters counts as most: 10 tiles of 12 give no runs, 9 of 12 still do.
    // paintKept reads an empty list as "paint it whole", which is why a blank layer gets an empty
    // rectangle below instead.
    if (inked * 4 > tiles * 3) return {};
    // Nothing inked at all still paints nothing.
    if (runs.empty()) runs.push_back(Rect(-ox, -oy, 0, 0));
    return runs;
}
}  // namespace

// Takes over the caller's reference to the pattern, which the destructor gives up.
KeptLayer::KeptLayer(cairo_pattern_t* pattern, const double (&matrix)[6]) : pattern_(pattern) {
    std::copy(std::begin(matrix), std::end(matrix), matrix_);
}

KeptLayer::~KeptLayer() { cairo_pattern_destroy(pattern_); }

// Ends the layer, paints it and returns it for painting again. The matrix is read before the group
// is popped, so the content must leave it as the layer found it, or paintKept below refuses the
// layer.
std::shared_ptr<KeptLayer> Canvas::endLayerKept() {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_pattern_t* layer = popGroup();
    double matrix[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    auto kept = std::make_shared<KeptLayer>(layer, matrix);
    int w = 0, h = 0;
    if (cairo_surface_t* image = groupImage(layer, w, h)) {
        kept->inked_ = inkedTiles(image, w, h);
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(image, &ox, &oy);
        // The image's place in device pixels: 200 wide with an offset of -100 runs from 100 to
        // 300.
        kept->extent_ =
            PixelBox{int(std::floor(-ox)), int(std::floor(-oy)), int(std::ceil(w - ox)), int(std::ceil(h - oy))};
    }
    paintKept(*kept);
    return kept;
}

// Returns false, having painted nothing, when the matrix is not exactly the one the layer was kept
// under, since its pixels fit only that place and scale.
bool Canvas::paintKept(const KeptLayer& layer) {
    // Nothing but kept layers painted onto the canvas since it was cleared.
    const bool ontoCleared = transparentGeneration_ == generation_ && groupOutsideClip_.empty() &&
                             cairo_get_operator(cr_) == CAIRO_OPERATOR_OVER;
    ++generation_;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    double now[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    if (!std::equal(std::begin(now), std::end(now), layer.matrix_)) {
        // Nothing was painted, so what is known to be transparent carries over to the new count.
        if (ontoCleared) transparentGeneration_ = generation_;
        return false;
    }
    // Collects the device boxes painted on, which are struck from transparent_ at the end. It
    // stays empty if the clip leaves nothing to paint.
    std::vector<PixelBox> painted;
    // Only the outlines its own pixels reach past mask it.
    underClipsWithin(layer.extent_ ? clipBox().intersection(*layer.extent_) : clipBox(), [&] {
        cairo_set_source(cr_, layer.pattern_);
        const PixelBox reach = clipBox();
        if (layer.inked_.empty()) {
            painted.push_back(reach);
            // Over transparent pixels the layer's own are the result: copying
            // them costs a fraction of compositing them. The rest is
            // composited, in whole-pixel pieces that meet without a seam.
            const PixelBox copied =
                ontoCleared && !insideClips_.masking() ? transparent_.largestWithin(reach) : PixelBox{};
            // Splitting pays only when at least a quarter can be copied: of a reach of 10000
            // pixels, 2400 copied means compositing it all, 2500 means splitting. With nothing
            // known to be transparent, `copied` is empty and this branch is the usual one.
            if (copied.area() * 4 < reach.area()) {
                settleClear();
                return cairo_paint(cr_);
            }
            // What is copied over need not be cleared first, where the
            // clip lets every pixel of it through.
            settleClear(clipHoldsWhole(cr_, copied) ? copied : PixelBox{});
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
        // The runs are in device pixels, so they are added under the identity matrix, and as one
        // path, so that the layer is painted in a single fill.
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

// Owns the image that keepPixels made.
KeptPixels::~KeptPixels() { cairo_surface_destroy(image_); }

// Copies the canvas's pixels for copyPixels to put back. Returns null while a layer is open, as
// its drawing is not on surface_ yet, and when the image cannot be made.
std::shared_ptr<const KeptPixels> Canvas::keepPixels() const {
    if (!groupOutsideClip_.empty()) return nullptr;
    settleClear();
    cairo_surface_flush(surface_);
    const int width = pixelWidth(), height = pixelHeight();
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    // The two images may pad their rows differently, so rows are copied one at a time, four bytes
    // to a pixel.
    const int from = cairo_image_surface_get_stride(surface_), to = cairo_image_surface_get_stride(image);
    const unsigned char* source = cairo_image_surface_get_data(surface_);
    unsigned char* copy = cairo_image_surface_get_data(image);
    for (int y = 0; y < height; ++y)
        std::memcpy(copy + std::size_t(y) * to, source + std::size_t(y) * from, std::size_t(width) * 4);
    cairo_surface_mark_dirty(image);
    return std::make_shared<const KeptPixels>(image);
}

// Puts kept pixels back within the current clip. An image of another size is refused before
// anything is touched.
bool Canvas::copyPixels(const KeptPixels& kept) {
    if (cairo_image_surface_get_width(kept.image_) != pixelWidth() ||
        cairo_image_surface_get_height(kept.image_) != pixelHeight())
        return false;
    ++generation_;
    // Every clip in force applies, the outlines known inside too.
    insideClips_.harden(cr_, depth_);
    const PixelBox reach = clipBox();
    // What is copied over whole need not be cleared first.
    settleClear(clipHoldsWhole(cr_, reach) ? reach : PixelBox{});
    cairo_save(cr_);
    // Pixel for pixel, whatever the matrix. SOURCE below also copies the transparent pixels, which
    // under OVER would let the old drawing show through.
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, kept.image_, 0, 0);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_restore(cr_);
    return true;
}

// Ends the innermost group and undoes what its begin set up. The caller owns the pattern returned
// and must destroy it or hand it on.
cairo_pattern_t* Canvas::popGroup() {
    ++generation_;
    cairo_pattern_t* layer = cairo_pop_group(cr_);
    const LayerClip clip = groupOutsideClip_.empty() ? LayerClip::none : groupOutsideClip_.back();
    if (!groupOutsideClip_.empty()) groupOutsideClip_.pop_back();
    // Back under the clip the layer was drawn outside of, or without the
    // clips set for its content alone.
    if (clip != LayerClip::none) {
        // The save was made before the group was pushed, so it is undone after the pop. It brings
        // back Cairo's clip; the outlines set aside and the depth follow, so that compositing
        // happens under the outer clips.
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
    // The context holds its own reference to its source, so this one can go before the layer is
    // painted.
    cairo_pattern_destroy(group);
    underClips(Rect::null(), [&] {
        cairo_save(cr_);
        cairo_set_operator(cr_, toCairo(mode));
        cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
        cairo_restore(cr_);
    });
}

// Called after beginLayer and its content; what is drawn from here on is the mask, until
// endMaskedLayer pops both groups.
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
    // Kept until now because cairo_mask uses it inside the call above, whereas the content is held
    // by the context as its source.
    cairo_pattern_destroy(mask);
}

// Blurs surface_ in place, so neither the current matrix nor the clip applies, and an open layer's
// content is not touched. The region is in canvas units: at scale 2, 10 to 20 is pixels 20 to 40.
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

// Works on the surface's own pixels as blur does, ignoring matrix and clip.
void Canvas::adjustColors(const Rect& region, double brightness, double saturation) {
    settleClear();
    ++generation_;
    Rect px(region.minX() * scale_, region.minY() * scale_, region.width() * scale_, region.height() * scale_);
    Rect clipped = px.integral().intersection(Rect(0, 0, pixelWidth(), pixelHeight()));
    if (clipped.isEmpty()) return;
    // Qualified because the member function of the same name hides the free one.
    render::adjustColors(surface_, static_cast<int>(clipped.minX()), static_cast<int>(clipped.minY()),
                         static_cast<int>(clipped.width()), static_cast<int>(clipped.height()), brightness, saturation);
}

namespace {
// A pattern that paints `image` exactly where the group behind `layer` paints.
cairo_pattern_t* patternLike(cairo_pattern_t* layer, cairo_surface_t* group, cairo_surface_t* image) {
    // Copies both the device offset and the pattern matrix: the first says where the image's
    // pixels lie, the second how the popped group maps onto user space. Without either, the image
    // would land elsewhere than the layer.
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
        // Without an image to work on, the layer is painted unblurred.
        cairo_set_source(cr_, layer);
    } else {
        double px = radius * scale_;
        auto& cache = BlurCache::shared();
        // The cache and its images are shared, so the lock spans the lookup, the blurring of a new
        // image and the setting of its offset.
        std::lock_guard lock(cache.mutex);
        cairo_surface_t* blurred = cache.get(BlurCache::key(group, px, false), group, false,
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
    // Changed in place, with no copy: the group has just been popped and its pixels are used for
    // nothing but the painting below.
    if (cairo_surface_t* s = groupImage(layer, w, h)) render::adjustColors(s, 0, 0, w, h, brightness, saturation);
    cairo_set_source(cr_, layer);
    underClips(Rect::null(), [&] { cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0)); });
    cairo_pattern_destroy(layer);
}

void Canvas::endLayerWithShadow(RGBA color, double radius, Vector offset, double opacity) {
    cairo_pattern_t* layer = popGroup();
    int w = 0, h = 0;
    cairo_surface_t* group = groupImage(layer, w, h);
    // A transparent colour or a missing image skips the shadow alone; the layer itself is still
    // painted below.
    if (color.alpha > 0 && group) {
        // The silhouette: the layer's alpha, blurred, painted in the shadow's
        // colour and offset beneath the layer.
        double px = radius * scale_;
        auto& cache = BlurCache::shared();
        std::lock_guard lock(cache.mutex);
        cairo_surface_t* blurred = cache.get(BlurCache::key(group, px, true), group, true, [&](cairo_surface_t* s) {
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
        // cairo_mask places its pattern by the matrix in force at the call, so this moves the
        // silhouette. The restore comes before the layer is painted, which therefore stays in
        // place.
        cairo_translate(cr_, offset.dx, offset.dy);
        // cairo_mask takes no alpha, so the opacity goes into the colour: alpha 0.5 at opacity 0.5
        // is painted with 0.25.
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
    // Keeps the divisions below from a zero size and the matrix from a zero scale.
    if (w <= 0 || h <= 0 || d.isEmpty()) return;
    cairo_save(cr_);
    cairo_rectangle(cr_, d.minX(), d.minY(), d.width(), d.height());
    // Needed because the padding set below extends the image without end. Padding repeats the edge
    // pixels, so that filtering does not fade the borders into transparency.
    cairo_clip(cr_);
    cairo_translate(cr_, d.minX(), d.minY());
    // Fits the image's pixels to the rectangle: 200 pixels across in a width of 50 are scaled by
    // 0.25.
    cairo_scale(cr_, d.width() / w, d.height() / h);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
    cairo_restore(cr_);
}

void Canvas::drawCanvas(const Canvas& other, Point origin, double opacity) {
    settleClear();
    // Its pixels are about to be read, so its own clears must be done too.
    other.settleClear();
    if (insideClips_.active())
        return underClips(Rect(origin.x, origin.y, other.size_.width, other.size_.height),
                          [&] { drawCanvas(other, origin, opacity); });
    ++generation_;
    cairo_surface_flush(other.surface_);
    cairo_save(cr_);
    cairo_translate(cr_, origin.x, origin.y);
    // Turns the other canvas's pixels back into its units: at scale 2 each is half a unit wide.
    // Between canvases of equal scale, and with no further scaling here, pixels map one to one.
    cairo_scale(cr_, 1 / other.scale_, 1 / other.scale_);
    cairo_set_source_surface(cr_, other.surface_, 0, 0);
    cairo_paint_with_alpha(cr_, opacity);
    cairo_restore(cr_);
}

// Outward to whole pixels, then held within the canvas: at scale 2, 1.3 to 4.2 is 2.6 to 8.4 and
// gives 2 to 9. A region wholly beyond an edge gives an empty range there.
Canvas::PixelBounds Canvas::pixelBounds(const Rect& region) const {
    return {std::clamp(int(std::floor(region.minX() * scale_)), 0, pixelWidth()),
            std::clamp(int(std::floor(region.minY() * scale_)), 0, pixelHeight()),
            std::clamp(int(std::ceil(region.maxX() * scale_)), 0, pixelWidth()),
            std::clamp(int(std::ceil(region.maxY() * scale_)), 0, pixelHeight())};
}

std::uint64_t Canvas::pixelKey(const Rect& region) const {
    // The key is taken from the surface's memory, so pending clears and Cairo's own drawing have
    // to reach it first.
    settleClear();
    cairo_surface_flush(surface_);
    const auto [x0, y0, x1, y1] = pixelBounds(region);
    return mixPixels(0, cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_),
                     {x0, y0, x1, y1});
}

// Tells whether `copy` already holds the region's pixels, and leaves it holding them as they are
// now, so that each call compares with the one before. The layout is eight header words, then the
// rows without padding: 10 by 5 pixels take 58 words.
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
    // Only the corners have to match here: after a change of canvas or generation the pixels may
    // still be the same, and are then compared.
    bool sameRegion = copy.size() == header + width * rows && std::equal(head, head + 4, copy.begin());
    // Nothing drawn since: the same pixels, unless they were written from outside.
    if (sameRegion && !writtenOutside_ && std::equal(head, head + header, copy.begin())) return true;
    bool same = sameRegion;
    if (!same) copy.resize(header + width * rows);
    // Stored even if the pixels turn out equal, so that the next call can return early when
    // nothing has been drawn in between.
    std::copy(head, head + header, copy.begin());
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* row = data + std::size_t(y0 + int(y)) * stride + std::size_t(x0) * 4;
        std::uint32_t* kept = copy.data() + header + y * width;
        // Rows are compared up to the first that differs; from there on they are copied without
        // comparing, as the answer is settled.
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
    // A point off the canvas gives a default Pixel instead of a read outside the image.
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return {};
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
    int a = (v >> 24) & 0xff;
    if (a == 0) return {0, 0, 0, 0};
    // Cairo stores colours multiplied by alpha, so this divides it out, rounding to nearest: 64 at
    // alpha 128 is (16320 + 64) / 128 = 128. The cap holds a channel greater than its alpha to
    // 255.
    auto un = [a](int c) { return std::min(255, (c * 255 + a / 2) / a); };
    return {un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a};
}

bool Canvas::writePng(const std::string& path) const {
    settleClear();
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace pellucor::platform::render
