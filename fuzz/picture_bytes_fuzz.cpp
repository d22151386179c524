// Artwork bytes come from another program and photos from any folder: any
// bytes must decode to nothing or to a picture within the pixel bound whose
// pixel buffer is exactly its size, scaled as asked.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/media/images/pixbuf_image_reader.h"

using namespace pellucor;
using namespace pellucor::kit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PixbufImageReader::Limits limits;
    limits.maxPixels = 1024 * 1024;
    limits.scaled = [](Size source) { return Size{source.width / 2, source.height / 2}; };
    const auto image = PixbufImageReader::decode(bytes, limits);
    if (!image) return 0;
    const auto width = static_cast<std::size_t>(image->intrinsicSize.width);
    const auto height = static_cast<std::size_t>(image->intrinsicSize.height);
    if (width == 0 || height == 0 || width * height > 1024 * 1024) __builtin_trap();
    if (!image->pixels || image->pixels->size() != width * height * 4) __builtin_trap();
    return 0;
}
