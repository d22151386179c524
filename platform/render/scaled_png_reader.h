#pragma once

// Reads a PNG file straight into a smaller picture: each row is folded into
// the target's rows as it is decoded (an average over the source pixels
// each target pixel covers), so a large picture never lies in memory whole.
// A file whose header gives more pixels than the bound is refused before any
// row is read. Any thread.

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/geometry/geometry.h"

namespace pellucor::platform::render {

using SurfacePointer = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;

struct ScaledPngReader {
    // A desktop picture of 12000 × 8000 still reads; beyond the bound a
    // picture costs seconds of decoding for a thumbnail.
    static constexpr double defaultMaximumPixels = 100'000'000;
    // An interlaced file is decoded whole before it is scaled, so it gets a
    // bound of its own (64 MB of pixels).
    static constexpr double maximumInterlacedPixels = 16'777'216;

    // Asked the target size for the source's size; a target larger than the
    // source in either direction keeps the source's size there.
    using TargetSize = std::function<Size(Size source)>;

    // The picture in premultiplied ARGB32 at the target size; null when the
    // file is no PNG that reads, or has more pixels than `maximumPixels`.
    static SurfacePointer read(const std::string& path, const TargetSize& target,
                               double maximumPixels = defaultMaximumPixels);
    // Whether the header is that of a PNG `read` takes; no row is read.
    static bool fits(const std::string& path, double maximumPixels = defaultMaximumPixels);
};

}  // namespace pellucor::platform::render
