#pragma once

// Photos and artwork decoded through the system's image loaders (PNG,
// JPEG, HEIC, WebP, GIF, TIFF, BMP): the picture's size is read from its
// header first, and one past the pixel bound is refused before a pixel is
// allocated; the rest is decoded at the size the caller asks for (never
// larger than the picture), with its stored orientation applied. Files are
// read only when regular, opened without blocking, and within a byte
// bound. Stateless; any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor::kit {

struct PixbufImageReader {
    PixbufImageReader() = delete;

    struct Limits {
        // Width × height the header may give.
        std::int64_t maxPixels = 100'000'000;
        // The size to decode at, from the picture's own; none: its own.
        std::function<Size(Size)> scaled;
    };
    static constexpr std::int64_t maxFileBytes = 256ll << 20;

    static std::optional<platform::ui::Image> decode(std::string_view bytes, const Limits& limits);
    static std::optional<platform::ui::Image> decodeFile(const std::string& path, const Limits& limits);
    // The header's pixel size, in the stored orientation; none when the
    // file is no picture a loader here reads.
    static std::optional<Size> pixelSize(const std::string& path);
};

}  // namespace pellucor::kit
