#pragma once

// Setting the canvas's paths, paints and stroke styles on a Cairo context:
// shared by the canvas and the bitmaps it keeps, which draw alike.

#include "platform/geometry/geometry.h"
#include "platform/render/canvas.h"

namespace pellucor::platform::render {

// Replaces the context's path with `path`.
void appendPathTo(cairo_t* cr, const Path& path);
// Sets `paint` as the source; a gradient without a box of its own spans
// `pathBounds`, or the canvas (`canvasSize`) when those are null.
void setPaintOn(cairo_t* cr, const Paint& paint, const Rect& pathBounds, Size canvasSize);
void setStrokeOn(cairo_t* cr, const StrokeStyle& style);

}  // namespace pellucor::platform::render
