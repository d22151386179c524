#pragma once

// Images from files and drawing surfaces, as bitmaps of the view layer.

#include <cairo.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/view.h"

namespace pellucor::platform::render {

// The surface's pixels as straight RGBA, one pixel per point.
ui::Image imageFromSurface(cairo_surface_t* surface);

// A surface of straight RGBA rows, `width` by `height`, for the caller to
// destroy; null when there are fewer pixels than that.
cairo_surface_t* surfaceFromPixels(const std::vector<unsigned char>& rgba, int width, int height);

// The first image of a PNG file, scaled down so that its longer side is at
// most `maxPixelSize` pixels (never up), as it is read. None when the file
// cannot be read or has more pixels than a picture may.
std::optional<ui::Image> thumbnailOfImageFile(const std::string& path, int maxPixelSize);

}  // namespace pellucor::platform::render
