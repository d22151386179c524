/*
 * Draws a shape or a line of text once into an image of its own and paints that image whenever the
 * same thing comes up again. Both paint methods split the device position into a whole anchor
 * pixel and a fraction: the fraction and the scale go into the key, while the anchor is used only
 * to place the image, so a move by whole pixels finds the same entry. A result of false means that
 * nothing was painted and the caller has to draw by itself. Small shapes, big strokes and texts
 * each have a map with a pixel count and a budget, and a map that would overrun is emptied whole.
 * Entries own their Cairo surfaces through raw pointers, so destroyPieces must run before an entry
 * is dropped.
 */
#include "platform/render/kept_shape_bitmaps.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/cairo_drawing.h"
#include "platform/render/mix_hash.h"

namespace pellucor::platform::render {

KeptShapeBitmaps::~KeptShapeBitmaps() {
    clearShapes();
    clearBigShapes();
    clearTexts();
}

// Leaves the entry without surfaces, so a second call would free nothing twice. The maps' pixel
// counts are not touched here; the clear methods set them to 0.
void KeptShapeBitmaps::destroyPieces(Entry& entry) {
    for (const Piece& piece : entry.pieces)
        cairo_surface_destroy(piece.image);
    entry.pieces.clear();
    if (entry.coloured) cairo_surface_destroy(entry.coloured);
    entry.coloured = nullptr;
    entry.colouredIn.reset();
}

void KeptShapeBitmaps::clearShapes() {
    for (auto& [hash, entry] : shapes_)
        destroyPieces(entry);
    shapes_.clear();
    shapePixels_ = 0;
}

void KeptShapeBitmaps::clearBigShapes() {
    for (auto& [hash, entry] : bigShapes_)
        destroyPieces(entry);
    bigShapes_.clear();
    // The refusals go too, so a stroke refused earlier is tried once more after this.
    refusedBigShapes_.clear();
    bigShapePixels_ = 0;
}

void KeptShapeBitmaps::clearTexts() {
    for (auto& [key, entry] : texts_)
        destroyPieces(entry);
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
    // Values that are not finite have to stop here, because the sizes below are converted to int,
    // which is undefined for them.
    if (!std::isfinite(b.minX()) || !std::isfinite(b.minY()) || !std::isfinite(b.maxX()) || !std::isfinite(b.maxY()) ||
        !std::isfinite(grow))
        return false;
    // The ink size in device pixels. A path 100 wide, stroked 2 wide with miter limit 4, has grow
    // = 2 / 2 * 4 = 4, and at scale 2 it measures (100 + 8) * 2 = 216, over the 192 of a small
    // shape.
    const double inkWidth = (b.width() + 2 * grow) * m.xx, inkHeight = (b.height() + 2 * grow) * m.yy;
    const bool small = inkWidth <= largestSide && inkHeight <= largestSide;
    // Past the small size only strokes go on, and the area counts besides the sides: 4096 by 2048
    // is just allowed, 4096 by 4096 is not.
    if (!small && !(style && inkWidth <= largestBigSide && inkHeight <= largestBigSide &&
                    inkWidth * inkHeight <= double(largestBigArea)))
        return false;
    const Point o = b.origin;
    // Where the bounds' origin lands on the device. At scale 2 with no offset, x = 10.25 gives dx
    // = 20.5, so the anchor is 20 and the fraction 0.5.
    const double dx = m.xx * o.x + m.x0, dy = m.yy * o.y + m.y0;
    const double ax = std::floor(dx), ay = std::floor(dy);
    const double fx = dx - ax, fy = dy - ay;
    // The key: everything relative to the bounds' origin and the anchor pixel.
    std::vector<double> key{style ? 1.0 : 0.0, double(evenOdd),  m.xx, m.yy, fx, fy, paint.color.red, paint.color.green,
                            paint.color.blue,  paint.color.alpha};
    if (!paint.stops.empty()) {
        key.insert(key.end(), {paint.startUnit.x, paint.startUnit.y, paint.endUnit.x, paint.endUnit.y});
        // The box is taken relative to the shape's origin, so a gradient that moves along with its
        // shape keeps the same key.
        if (!paint.box.isNull())
            key.insert(key.end(),
                       {paint.box.minX() - o.x, paint.box.minY() - o.y, paint.box.width(), paint.box.height()});
        for (const auto& stop : paint.stops)
            key.insert(key.end(), {stop.location, stop.color.red, stop.color.green, stop.color.blue, stop.color.alpha});
    }
    if (style) {
        // The number of dashes goes in ahead of them, which marks where they end and the path's
        // numbers begin.
        key.insert(key.end(), {style->lineWidth, double(style->lineCap), double(style->lineJoin), style->miterLimit,
                               style->dashPhase, double(style->dash.size())});
        key.insert(key.end(), style->dash.begin(), style->dash.end());
    }
    for (const auto& op : path.ops()) {
        key.push_back(double(op.kind));
        // A curve has three points, a close none and the other kinds one; only that many entries
        // of op.p are read.
        int n = op.kind == Path::Op::Kind::curve ? 3 : op.kind == Path::Op::Kind::close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            key.insert(key.end(), {op.p[i].x - o.x, op.p[i].y - o.y});
    }
    std::uint64_t hash = 0;
    for (double v : key)
        hash = mixHash(hash, v);
    auto& kept = small ? shapes_ : bigShapes_;
    auto found = kept.find(hash);
    // The hash only picks the entry and the whole key decides. When two shapes share a hash, the
    // first stays kept and the other is drawn directly.
    if (found != kept.end() && found->second.key != key) return false;
    if (found == kept.end()) {
        // Refusals are remembered by hash alone, so a stroke that shares one is drawn directly
        // too, which changes the cost but not the picture.
        if (!small && refusedBigShapes_.count(hash)) return false;
        // The image's origin counted from the anchor, with two spare pixels on each side. With
        // fraction 0.5, grow 4 and scale 2, x is floor(0.5 - 8) - 2 = -10, and a path 100 wide
        // gets width ceil(0.5 + 208) + 2 + 10 = 221.
        const int x = int(std::floor(fx - grow * m.xx)) - 2, y = int(std::floor(fy - grow * m.yy)) - 2;
        const int width = int(std::ceil(fx + (b.width() + grow) * m.xx)) + 2 - x;
        const int height = int(std::ceil(fy + (b.height() + grow) * m.yy)) + 2 - y;
        // Tested with the untrimmed size, which is at least what the entry will count, so the
        // budget holds after trimming.
        if (small && shapePixels_ + std::size_t(width) * height > maximumShapePixels) clearShapes();
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(image);
        // Curves are flattened as finely as they would be on the target.
        cairo_set_tolerance(cr, cairo_get_tolerance(target));
        // Takes the bounds' origin to (fx - x, fy - y) in the image, 0.5 + 10 = 10.5 in the
        // example above. It must be set before the path is added, as Cairo transforms points when
        // they are appended.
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
        // Cairo has to finish its drawing before the pixels are read directly below.
        cairo_surface_flush(image);
        Entry entry{std::move(key), {}, 0};
        // Only what holds ink is kept: the margins left for miters and
        // antialiasing are mostly empty.
        if (small) {
            // With no ink at all the entry is kept without pieces, so the next call paints nothing
            // and still returns true.
            if (const Box box = inkedBox(image, {0, 0, width, height}); box.right > box.left)
                entry.pieces.push_back({copyOf(image, box), x + box.left, y + box.top});
        } else {
            entry.pieces = inkedPieces(image, x, y);
        }
        cairo_surface_destroy(image);
        for (const Piece& piece : entry.pieces)
            entry.pixels +=
                std::size_t(cairo_image_surface_get_width(piece.image)) * cairo_image_surface_get_height(piece.image);
        if (small) {
            shapePixels_ += entry.pixels;
        } else {
            // Compared with the whole budget, not with what is left of it: such a stroke would not
            // fit even into an empty map.
            if (entry.pixels > maximumBigShapePixels) {
                // Too much ink to keep: drawn directly, and not tried again.
                destroyPieces(entry);
                refusedBigShapes_.insert(hash);
                return false;
            }
            // The new entry is still a local here, so emptying the map does not free its pieces.
            if (bigShapePixels_ + entry.pixels > maximumBigShapePixels) clearBigShapes();
            bigShapePixels_ += entry.pixels;
        }
        found = kept.emplace(hash, std::move(entry)).first;
    }
    paintPieces(target, found->second, ax, ay);
    return true;
}

// Cuts the image into rectangles around its ink, by finding runs of inked tiles in bands 32 rows
// high and joining equal runs of neighbouring bands. Each inked tile falls into exactly one piece,
// so pieces do not overlap and a translucent stroke is not composited twice anywhere. The caller
// owns the surfaces returned.
std::vector<KeptShapeBitmaps::Piece> KeptShapeBitmaps::inkedPieces(cairo_surface_t* image, int x, int y) {
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // Rounded up: a width of 100 gives 4 columns, the last only 4 pixels wide, which is why close
    // limits its right edge to the width.
    const int columns = (width + tile - 1) / tile;
    // The runs of inked tiles along each band of tiles; a run that goes on
    // unchanged from the band above grows the piece it started.
    struct Open {
        int from, to, top;  // tile columns [from, to), first pixel row
    };
    std::vector<Open> open, next;
    std::vector<Piece> pieces;
    // A run is opened only on inked tiles, so the box found inside it is never empty and copyOf
    // gets a real size.
    auto close = [&](const Open& run, int bottom) {
        // A run of tiles holds the line crossing it in a few of its pixels.
        const Box box = inkedBox(image, {run.from * tile, run.top, std::min(run.to * tile, width), bottom});
        pieces.push_back({copyOf(image, box), x + box.left, y + box.top});
    };
    std::vector<bool> inked(columns);
    // One band past the last closes the runs still open.
    for (int top = 0; top < height + tile; top += tile) {
        const int bottom = std::min(top + tile, height);
        std::fill(inked.begin(), inked.end(), false);
        for (int row = top; row < bottom; ++row) {
            const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + std::size_t(row) * stride);
            // The top byte of an ARGB32 pixel is its alpha; the colours are premultiplied, so a
            // pixel with alpha 0 shows nothing.
            for (int column = 0; column < width; ++column)
                if (pixel[column] >> 24) inked[column / tile] = true;
        }
        next.clear();
        for (int column = 0; column < columns;) {
            if (!inked[column]) {
                ++column;
                continue;
            }
            int end = column;
            while (end < columns && inked[end])
                ++end;
            // Only a run with the very same columns goes on. If [0, 3) is followed by [0, 1), the
            // first closes at the new band's top and a second piece starts there.
            auto same = std::find_if(open.begin(), open.end(),
                                     [&](const Open& run) { return run.from == column && run.to == end; });
            next.push_back({column, end, same == open.end() ? top : same->top});
            // What is continued leaves open, so the runs left in it after the scan are the ones
            // that ended above this band.
            if (same != open.end()) open.erase(same);
            column = end;
        }
        for (const Open& run : open)
            close(run, std::min(top, height));
        open.swap(next);
    }
    return pieces;
}

// Scans each row from both ends and widens the box to the ink it finds. The image must be flushed
// beforehand, as its memory is read directly.
KeptShapeBitmaps::Box KeptShapeBitmaps::inkedBox(cairo_surface_t* image, const Box& within) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const bool coverage = cairo_image_surface_get_format(image) == CAIRO_FORMAT_A8;
    // Starts inside out, so the first inked row sets every side. Without ink, right never exceeds
    // left, which is what callers test.
    Box box{within.right, within.bottom, within.left, within.top};
    for (int row = within.top; row < within.bottom; ++row) {
        const unsigned char* line = data + std::size_t(row) * stride;
        auto inked = [&](int column) {
            return coverage ? line[column] != 0 : reinterpret_cast<const std::uint32_t*>(line)[column] >> 24 != 0;
        };
        int first = within.left, last = within.right - 1;
        while (first < within.right && !inked(first))
            ++first;
        if (first == within.right) continue;
        // Needs no lower limit, because the scan from the left has already found an inked pixel in
        // this row.
        while (!inked(last))
            --last;
        box.left = std::min(box.left, first), box.right = std::max(box.right, last + 1);
        box.top = std::min(box.top, row), box.bottom = row + 1;
    }
    return box;
}

// Copies one box of an image into a new surface of the same format, which the caller has to
// destroy. Rows go one by one because Cairo pads them, so the two strides can differ.
cairo_surface_t* KeptShapeBitmaps::copyOf(cairo_surface_t* image, const Box& box) {
    const unsigned char* from = cairo_image_surface_get_data(image);
    const int fromStride = cairo_image_surface_get_stride(image);
    const cairo_format_t format = cairo_image_surface_get_format(image);
    const std::size_t bytes = format == CAIRO_FORMAT_A8 ? 1 : 4;
    cairo_surface_t* copy = cairo_image_surface_create(format, box.right - box.left, box.bottom - box.top);
    cairo_surface_flush(copy);
    unsigned char* to = cairo_image_surface_get_data(copy);
    const int toStride = cairo_image_surface_get_stride(copy);
    for (int row = box.top; row < box.bottom; ++row)
        std::memcpy(to + std::size_t(row - box.top) * toStride, from + std::size_t(row) * fromStride + box.left * bytes,
                    std::size_t(box.right - box.left) * bytes);
    // Tells Cairo that the pixels were changed without it, so that it does not use anything it
    // holds from before.
    cairo_surface_mark_dirty(copy);
    return copy;
}

void KeptShapeBitmaps::paintPieces(cairo_t* target, const Entry& entry, double ax, double ay) {
    cairo_save(target);
    // Pieces are placed in device pixels. The clip extents come back in user space, so this has to
    // come before they are asked for.
    cairo_identity_matrix(target);
    // A partial redraw's clip leaves out most pieces of a big shape: Cairo
    // would find each empty only after setting up its paint.
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    if (entry.pieces.size() > 1) cairo_clip_extents(target, &clipLeft, &clipTop, &clipRight, &clipBottom);
    for (const Piece& piece : entry.pieces) {
        const double left = ax + piece.x, top = ay + piece.y;
        if (entry.pieces.size() > 1 &&
            (left >= clipRight || top >= clipBottom || left + cairo_image_surface_get_width(piece.image) <= clipLeft ||
             top + cairo_image_surface_get_height(piece.image) <= clipTop))
            continue;
        // Painting a bounded image goes no further than the image, and costs
        // Cairo less than filling its rectangle.
        cairo_set_source_surface(target, piece.image, left, top);
        cairo_paint(target);
    }
    cairo_restore(target);
}

// Keeps the line's coverage without its colour, so a change of colour needs no glyphs drawn again.
// A second image holds the coverage in the latest colour when the budget has room for it.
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
    // Finite inputs can still overflow when multiplied, so the products are tested too.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    const double ax = std::floor(dx), ay = std::floor(dy);
    const double fx = dx - ax, fy = dy - ay;
    // Glyph edges reach a pixel past their ink box at most; two keep clear of it.
    const double left = std::floor(fx + ink.minX() * m.xx) - 2, top = std::floor(fy + ink.minY() * m.yy) - 2;
    const double right = std::ceil(fx + ink.maxX() * m.xx) + 2, bottom = std::ceil(fy + ink.maxY() * m.yy) + 2;
    // Compared as doubles, before the conversion to int, so that a huge line cannot overflow it.
    if (right - left > widestText || bottom - top > tallestText) return false;
    const int x = int(left), y = int(top), width = int(right - left), height = int(bottom - top);
    std::string fullKey = key;
    // Adds the exact bytes of the scale and the fraction. They have a fixed length at the end, so
    // they cannot be confused with the text before them.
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
        // An A8 image stores alpha alone, so opaque black leaves just the glyphs' coverage.
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        // Only the box the glyphs ink is kept; a line of spaces keeps nothing.
        Entry entry;
        // An entry without pieces is stored all the same, so a line of spaces is not drawn again
        // to find that out.
        if (const Box box = inkedBox(image, {0, 0, width, height}); box.right > box.left) {
            entry.pieces.push_back({copyOf(image, box), x + box.left, y + box.top});
            entry.pixels = std::size_t(box.right - box.left) * (box.bottom - box.top);
        }
        cairo_surface_destroy(image);
        textPixels_ += entry.pixels;
        found = texts_.emplace(std::move(fullKey), std::move(entry)).first;
    }
    auto& entry = found->second;
    if (entry.pieces.empty()) return true;
    const Piece& coverage = entry.pieces.front();
    const int coverageWidth = cairo_image_surface_get_width(coverage.image);
    const int coverageHeight = cairo_image_surface_get_height(coverage.image);
    const std::size_t colouredPixels = std::size_t(coverageWidth) * coverageHeight;
    // The coloured image counts as many pixels again: a coverage of 100 by 12 adds another 1200.
    // Without room for them the line is painted through its mask below, and a later call tries
    // again.
    if (!entry.coloured && textPixels_ + colouredPixels <= maximumTextPixels) {
        entry.coloured = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, coverageWidth, coverageHeight);
        textPixels_ += colouredPixels;
        entry.pixels += colouredPixels;
        entry.colouredIn.reset();
    }
    // An empty colouredIn differs from every colour, so a new image is filled before its first
    // use.
    if (entry.coloured && entry.colouredIn != color) {
        // The colour through the coverage onto nothing: the pixels the mask
        // would composite.
        cairo_t* cr = cairo_create(entry.coloured);
        // The previous colour has to be wiped first, or the new one would be laid over it at the
        // glyph edges and wherever it is translucent.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_mask_surface(cr, coverage.image, 0, 0);
        cairo_destroy(cr);
        cairo_surface_flush(entry.coloured);
        entry.colouredIn = color;
    }
    cairo_save(target);
    cairo_identity_matrix(target);
    if (entry.coloured) {
        cairo_set_source_surface(target, entry.coloured, ax + coverage.x, ay + coverage.y);
        cairo_paint(target);
    } else {
        // Reached only when the budget left no room for a coloured image; the kept coverage still
        // saves drawing the glyphs.
        cairo_set_source_rgba(target, color.red, color.green, color.blue, color.alpha);
        cairo_mask_surface(target, coverage.image, ax + coverage.x, ay + coverage.y);
    }
    cairo_restore(target);
    return true;
}

}  // namespace pellucor::platform::render
