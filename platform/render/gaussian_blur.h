#pragma once

// Blurs and colour adjustments of an ARGB32 image in place: what the
// canvas's blurred layers, shadows and frosts are made with.

typedef struct _cairo_surface cairo_surface_t;

namespace pellucor::platform::render {

// Blurs an ARGB32 image surface region in place (three box passes, which
// approximate a gaussian of the given radius).
void gaussianBlur(cairo_surface_t* surface, int x, int y, int width, int height, double radius);
// Shifts brightness and scales saturation of an ARGB32 surface region in place.
void adjustColors(cairo_surface_t* surface, int x, int y, int width, int height, double brightness, double saturation);

}  // namespace pellucor::platform::render
