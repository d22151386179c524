/*
 * Clears noted boxes in a single Cairo fill, and reads a context's clip as whole device pixels.
 * Both clip queries share one helper that hands over the clip's rectangles, and both give the
 * cautious answer, false, when the clip has another shape. Settling empties the list of boxes, so
 * a second call does nothing until more are added.
 */
#include "platform/render/deferred_clear.h"

#include <cairo.h>

#include <cmath>

namespace pellucor::platform::render {

// Pixels of `keep` stay uncleared while their boxes are forgotten, so the caller must overwrite
// all of `keep` afterwards.
void DeferredClear::settle(cairo_surface_t* surface, const PixelBox& keep) {
    if (boxes_.empty()) return;
    // A context of its own, so that the canvas's state (source, path, clip) stays as it is.
    cairo_t* c = cairo_create(surface);
    cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
    for (const PixelBox& box : boxes_) {
        const PixelBox kept = box.intersection(keep);
        for (const PixelBox& piece : kept.empty() ? std::vector<PixelBox>{box} : box.around(kept))
            cairo_rectangle(c, piece.x0, piece.y0, piece.x1 - piece.x0, piece.y1 - piece.y0);
    }
    cairo_fill(c);
    cairo_destroy(c);
    boxes_.clear();
}

namespace {

// Runs `read` over the clip's rectangles in device space, when the clip is
// made of rectangles; false when it is not.
template <typename Read>
bool readClipRectangles(cairo_t* cr, Read read) {
    // Cairo reports clip rectangles in user space, so the identity matrix makes them device
    // pixels; the restore brings the caller's matrix back.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    bool rectangles = false;
    if (cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr)) {
        rectangles = list->status == CAIRO_STATUS_SUCCESS;
        if (rectangles) read(*list);
        cairo_rectangle_list_destroy(list);
    }
    cairo_restore(cr);
    return rectangles;
}

}  // namespace

ClipPixels clipPixels(cairo_t* cr, const PixelBox& canvas) {
    ClipPixels out;
    bool whole = true;
    const bool rectangles = readClipRectangles(cr, [&](const cairo_rectangle_list_t& list) {
        for (int i = 0; i < list.num_rectangles; ++i) {
            const cairo_rectangle_t& r = list.rectangles[i];
            // Rounded inwards: edges at 0.5 and 10.5 give 1 and 10, leaving out the half-covered
            // pixels.
            const PixelBox box{int(std::ceil(r.x)), int(std::ceil(r.y)), int(std::floor(r.x + r.width)),
                               int(std::floor(r.y + r.height))};
            // Compared before the cut to `canvas`, so a clip reaching past the canvas can still
            // count as whole.
            whole = whole && box.x0 == r.x && box.y0 == r.y && box.x1 == r.x + r.width && box.y1 == r.y + r.height;
            out.boxes.push_back(box.intersection(canvas));
        }
    });
    out.wholePixelsOnly = rectangles && whole;
    return out;
}

bool clipHoldsWhole(cairo_t* cr, const PixelBox& box) {
    bool holds = false;
    readClipRectangles(cr, [&](const cairo_rectangle_list_t& list) {
        for (int i = 0; i < list.num_rectangles && !holds; ++i) {
            const cairo_rectangle_t& r = list.rectangles[i];
            // One rectangle must hold the box alone; a box spread over two adjoining ones gives
            // false.
            holds = r.x <= box.x0 && r.y <= box.y0 && r.x + r.width >= box.x1 && r.y + r.height >= box.y1;
        }
    });
    return holds;
}

}  // namespace pellucor::platform::render
