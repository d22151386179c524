#include "platform/render/kept_shape_bitmaps.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/render/cairo_drawing.h"

namespace pellucor::platform::render {

KeptShapeBitmaps::~KeptShapeBitmaps() {
    clearShapes();
    clearTexts();
}

void KeptShapeBitmaps::clearShapes() {
    for (auto& [hash, entry] : shapes_)
        cairo_surface_destroy(entry.image);
    shapes_.clear();
    shapePixels_ = 0;
}

void KeptShapeBitmaps::clearTexts() {
    for (auto& [key, entry] : texts_)
        cairo_surface_destroy(entry.image);
    texts_.clear();
    textPixels_ = 0;
}

bool KeptShapeBitmaps::paintShape(cairo_t* target, const Path& path, const Paint& paint, const StrokeStyle* style,
                                  bool evenOdd, Size canvasSize) {
    cairo_matrix_t m;
    cairo_get_matrix(target, &m);
    // Only shapes that land on the pixel grid as they were kept: no rotation
    // or flip, and composited as they would be drawn.
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0) || path.empty()) return false;
    if (cairo_get_operator(target) != CAIRO_OPERATOR_OVER || cairo_get_antialias(target) != CAIRO_ANTIALIAS_DEFAULT)
        return false;
    const Rect b = path.bounds();
    // How far ink reaches past the path: half a line, more at miters and square caps.
    double grow = style ? style->lineWidth / 2 * std::max(style->miterLimit, 1.5) : 0;
    if (!std::isfinite(b.minX()) || !std::isfinite(b.minY()) || !std::isfinite(b.maxX()) || !std::isfinite(b.maxY()) ||
        !std::isfinite(grow))
        return false;
    if ((b.width() + 2 * grow) * m.xx > largestSide || (b.height() + 2 * grow) * m.yy > largestSide) return false;
    const Point o = b.origin;
    const double dx = m.xx * o.x + m.x0, dy = m.yy * o.y + m.y0;
    const double ax = std::floor(dx), ay = std::floor(dy);
    const double fx = dx - ax, fy = dy - ay;
    // The key: everything relative to the bounds' origin and the anchor pixel.
    std::vector<double> key{style ? 1.0 : 0.0, double(evenOdd),  m.xx, m.yy, fx, fy, paint.color.red, paint.color.green,
                            paint.color.blue,  paint.color.alpha};
    if (!paint.stops.empty()) {
        key.insert(key.end(), {paint.startUnit.x, paint.startUnit.y, paint.endUnit.x, paint.endUnit.y});
        if (!paint.box.isNull())
            key.insert(key.end(),
                       {paint.box.minX() - o.x, paint.box.minY() - o.y, paint.box.width(), paint.box.height()});
        for (const auto& stop : paint.stops)
            key.insert(key.end(), {stop.location, stop.color.red, stop.color.green, stop.color.blue, stop.color.alpha});
    }
    if (style) {
        key.insert(key.end(), {style->lineWidth, double(style->lineCap), double(style->lineJoin), style->miterLimit,
                               style->dashPhase, double(style->dash.size())});
        key.insert(key.end(), style->dash.begin(), style->dash.end());
    }
    for (const auto& op : path.ops()) {
        key.push_back(double(op.kind));
        int n = op.kind == Path::Op::Kind::curve ? 3 : op.kind == Path::Op::Kind::close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            key.insert(key.end(), {op.p[i].x - o.x, op.p[i].y - o.y});
    }
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (double v : key)
        hash = (hash ^ std::hash<double>{}(v)) * 0x100000001b3ull;
    auto found = shapes_.find(hash);
    if (found != shapes_.end() && found->second.key != key) return false;
    if (found == shapes_.end()) {
        const int x = int(std::floor(fx - grow * m.xx)) - 2, y = int(std::floor(fy - grow * m.yy)) - 2;
        const int width = int(std::ceil(fx + (b.width() + grow) * m.xx)) + 2 - x;
        const int height = int(std::ceil(fy + (b.height() + grow) * m.yy)) + 2 - y;
        if (shapePixels_ + std::size_t(width) * height > maximumShapePixels) clearShapes();
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(image);
        cairo_set_tolerance(cr, cairo_get_tolerance(target));
        cairo_matrix_t at{m.xx, 0, 0, m.yy, fx - x - m.xx * o.x, fy - y - m.yy * o.y};
        cairo_set_matrix(cr, &at);
        setPaintOn(cr, paint, b, canvasSize);
        appendPathTo(cr, path);
        if (style) {
            setStrokeOn(cr, *style);
            cairo_stroke(cr);
        } else {
            cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(image);
        shapePixels_ += std::size_t(width) * height;
        found = shapes_.emplace(hash, Entry{std::move(key), image, x, y}).first;
    }
    const auto& entry = found->second;
    cairo_save(target);
    cairo_identity_matrix(target);
    const double left = ax + entry.x, top = ay + entry.y;
    cairo_set_source_surface(target, entry.image, left, top);
    cairo_rectangle(target, left, top, cairo_image_surface_get_width(entry.image),
                    cairo_image_surface_get_height(entry.image));
    cairo_fill(target);
    cairo_restore(target);
    return true;
}

bool KeptShapeBitmaps::paintText(cairo_t* target, const std::string& key, Point origin, const Rect& ink, RGBA color,
                                 const std::function<void(cairo_t*)>& draw) {
    cairo_matrix_t m;
    cairo_get_matrix(target, &m);
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
    if (cairo_get_operator(target) != CAIRO_OPERATOR_OVER) return false;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(ink.minX()) ||
        !std::isfinite(ink.minY()) || !std::isfinite(ink.maxX()) || !std::isfinite(ink.maxY()))
        return false;
    const double dx = m.xx * origin.x + m.x0, dy = m.yy * origin.y + m.y0;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    const double ax = std::floor(dx), ay = std::floor(dy);
    const double fx = dx - ax, fy = dy - ay;
    // Glyph edges reach a pixel past their ink box at most; two keep clear of it.
    const double left = std::floor(fx + ink.minX() * m.xx) - 2, top = std::floor(fy + ink.minY() * m.yy) - 2;
    const double right = std::ceil(fx + ink.maxX() * m.xx) + 2, bottom = std::ceil(fy + ink.maxY() * m.yy) + 2;
    if (right - left > widestText || bottom - top > tallestText) return false;
    const int x = int(left), y = int(top), width = int(right - left), height = int(bottom - top);
    std::string fullKey = key;
    for (double v : {m.xx, m.yy, fx, fy})
        fullKey.append(reinterpret_cast<const char*>(&v), sizeof v);
    auto found = texts_.find(fullKey);
    if (found == texts_.end()) {
        if (textPixels_ + std::size_t(width) * height > maximumTextPixels) clearTexts();
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        cairo_t* cr = cairo_create(image);
        cairo_matrix_t at{m.xx, 0, 0, m.yy, fx - x - m.xx * origin.x, fy - y - m.yy * origin.y};
        cairo_set_matrix(cr, &at);
        // Glyphs add up as they do when drawn straight onto the canvas.
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        textPixels_ += std::size_t(width) * height;
        found = texts_.emplace(std::move(fullKey), Entry{{}, image, x, y}).first;
    }
    const auto& entry = found->second;
    cairo_save(target);
    cairo_identity_matrix(target);
    cairo_set_source_rgba(target, color.red, color.green, color.blue, color.alpha);
    cairo_mask_surface(target, entry.image, ax + entry.x, ay + entry.y);
    cairo_restore(target);
    return true;
}

}  // namespace pellucor::platform::render
