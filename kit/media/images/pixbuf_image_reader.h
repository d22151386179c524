#pragma once

// Photos and artwork decoded through the system's image loaders: JPEG,
// WebP, HEIC, AVIF, PNG, GIF, BMP, TIFF, TGA and the portable maps, the
// formats whose size `PictureHeader` reads from the file itself, each
// handed to its own loader by name. No other loader is ever handed a file:
// one whose size is not read first would decode whatever it is given (an
// icon container decodes its pictures before it tells their size). The
// bounds apply to what the loader would hold: the JPEG loader decodes at
// 1/2 to 1/8 of the size, so a large photo is held small (within a bound of
// its own) but a progressive one keeps its coefficients whole; the lossy
// WebP loader decodes straight to the size asked for; every other loader
// holds the whole picture. What it would hold is bounded in pixels and,
// against the file's own size, in bytes. One whose smallest held picture
// passes a bound is refused before a loader is asked; the rest is decoded
// at the size the caller asks for (never larger than the picture, smaller
// when the bound asks for a coarser decode), with its stored orientation
// applied, and refused should the loader find a larger picture than its
// header claimed. Files are read only when regular, opened without
// blocking, and within a byte bound. The loaders' warnings go to the log.
// Stateless; any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor::kit {

struct PixbufImageReader {
    PixbufImageReader() = delete;

    struct Limits {
        // Pixels a loader may hold at once (what it keeps whatever the scale,
        // a progressive JPEG's coefficients, counts 4 bytes to a pixel).
        std::int64_t maxPixels = 100'000'000;
        // What the JPEG loader may hold at the fraction it decodes at (64 MB
        // of pixels): it still reads every block of the file, so this bounds
        // its time too (an eighth of 16,384 × 16,384 at most).
        std::int64_t maxScaledPixels = 16'777'216;
        // Bytes a loader may hold for a file of any size, and more for each
        // byte of it: no photo is compressed a thousandfold, so a file of a
        // few bytes cannot make a loader hold hundreds of megabytes.
        std::int64_t freeHeldBytes = 16ll << 20;
        std::int64_t heldBytesPerFileByte = 1024;
        // The size to decode at, from the picture's own; none: its own.
        std::function<Size(Size)> scaled;
    };
    static constexpr std::int64_t maxFileBytes = 256ll << 20;

    static std::optional<platform::ui::Image> decode(std::string_view bytes, const Limits& limits);
    static std::optional<platform::ui::Image> decodeFile(const std::string& path, const Limits& limits);
    // The header's pixel size, in the stored orientation; none when the
    // file is no picture a loader here reads.
    static std::optional<Size> pixelSize(const std::string& path);
    // The file name extensions of the installed loaders of the formats
    // above, in lower case.
    static const std::set<std::string>& extensions();
    // Whether the header shows a picture that decodes within `limits`.
    static bool fits(const std::string& path, const Limits& limits);
    enum class Fit {
        fits,
        refused,
        // Within every bound but the one against the file's own size: a
        // flat picture of a few hundred bytes, say.
        pastItsFileSize,
    };
    static Fit fit(const std::string& path, const Limits& limits);

  private:
    static std::optional<Size> headerSize(const std::string& path, const Limits* limits);
};

}  // namespace pellucor::kit
