#pragma once

// The clear left for later: a canvas cleared to transparency through a clip
// of whole pixels only notes the boxes, and clears them for real when it is
// first drawn on or read, but for the pixels a kept layer is then copied
// onto, which are written once instead of twice.

#include <vector>

#include "platform/render/pixel_box.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace pellucor::platform::render {

class DeferredClear {
  public:
    void add(const PixelBox& box) {
        if (!box.empty()) boxes_.push_back(box);
    }
    bool empty() const { return boxes_.empty(); }
    // Clears on `surface` what was left for later, but for the pixels of `keep`.
    void settle(cairo_surface_t* surface, const PixelBox& keep = {});

  private:
    std::vector<PixelBox> boxes_;
};

// The whole device pixels inside each rectangle of the clip of `cr`, within
// `canvas`, and whether the clip lets through nothing else (none of either
// when the clip is not made of rectangles).
struct ClipPixels {
    std::vector<PixelBox> boxes;
    bool wholePixelsOnly = false;
};
ClipPixels clipPixels(cairo_t* cr, const PixelBox& canvas);
// Whether the clip of `cr` lets every pixel of `box` through whole.
bool clipHoldsWhole(cairo_t* cr, const PixelBox& box);

}  // namespace pellucor::platform::render
