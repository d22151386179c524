#pragma once

// Images from files and drawing surfaces, as bitmaps of the view layer.

#include <cairo.h>

#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace pellucor::platform::render {

// The surface's pixels as straight RGBA, one pixel per point.
ui::Image imageFromSurface(cairo_surface_t* surface);

// The first image of a PNG file, scaled down so that its longer side is at
// most `maxPixelSize` pixels (never up), as it is read. None when the file
// cannot be read or has more pixels than a picture may.
std::optional<ui::Image> thumbnailOfImageFile(const std::string& path, int maxPixelSize);

}  // namespace pellucor::platform::render
