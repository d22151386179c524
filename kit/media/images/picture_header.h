#pragma once

// The size and the decoding shape of a picture, read from its own header
// without a loader, for every format a loader here is handed: a JPEG's frame
// header after any number of segments, a WebP's VP8, VP8L or VP8X header and
// its animation frames, a HEIF's or AVIF's primary item (the larger of its
// `ispe` and the coded size its decoder configuration or grid gives, when
// the items' data lie in the file: one cut short shows no picture), and the
// fixed fields of PNG, GIF, BMP, TIFF, TGA and the portable maps. Some
// loaders learn the size only late (the HEIF loader after the whole file,
// the WebP loader after decoding a lossless picture whole), so the bound on
// what they would hold is checked here first; a file none of these readers
// knows reaches no loader. Every field is read within the bytes the reader
// gave; segments and chunks are skipped, not read, and a box is read only
// up to `maxBoxBytes`. Stateless.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/geometry/geometry.h"

namespace pellucor::kit {

struct PictureHeader {
    enum class Kind {
        jpeg,
        // The VP8 loader decodes straight to the size asked for.
        webpLossy,
        // Lossless and animated pictures are decoded whole, at their size.
        webpLossless,
        webpAnimated,
        heif,
        // Loaders that hold the whole picture.
        png,
        gif,
        bmp,
        tiff,
        tga,
        pnm,
        // One of these formats, with no picture a loader here makes.
        unreadable,
    };
    // Up to `length` bytes at `offset`, fewer at the end; none: a read failed.
    // The bytes given last only until the next read.
    using Reader = std::function<std::optional<std::string_view>(std::uint64_t offset, std::size_t length)>;
    static constexpr std::size_t maxBoxBytes = 4u << 20;

    Kind kind = Kind::unreadable;
    // In the stored orientation.
    Size size;
    // What its decoder makes before cutting it to `size` (a HEIF's coded
    // pictures, its grid's tiles); none: `size`.
    std::optional<Size> codedSize;
    // A progressive JPEG keeps every coefficient of the picture (2 bytes
    // each, in whole blocks of each component) whatever size it decodes to.
    std::int64_t coefficientBytes = 0;
    // A lossy WebP's alpha plane is decoded whole, a byte a pixel.
    bool alpha = false;
    // An animated WebP's frames, each held at the canvas's size.
    std::int64_t frames = 1;
    // Held besides the picture: a TIFF's decoded strip or tile, a TGA's
    // colour map.
    std::int64_t bufferBytes = 0;

    // None: none of these formats, so no loader here is handed it.
    static std::optional<PictureHeader> read(const Reader& reader, std::uint64_t fileBytes);
};

}  // namespace pellucor::kit
