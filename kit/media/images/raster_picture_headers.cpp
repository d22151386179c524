#include "kit/media/images/raster_picture_headers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "kit/media/images/picture_fields.h"

namespace pellucor::kit::raster_picture_headers {

namespace {

using Kind = PictureHeader::Kind;

PictureHeader sized(Kind kind, std::int64_t width, std::int64_t height, std::int64_t bufferBytes = 0) {
    PictureHeader header;
    if (width <= 0 || height <= 0) return header;
    header.kind = kind;
    header.size = Size{double(width), double(height)};
    header.bufferBytes = bufferBytes;
    return header;
}

// The first `length` bytes, or none when the file is shorter.
std::optional<PictureFields> headerOf(const PictureHeader::Reader& reader, std::size_t length,
                                      std::string_view& bytes) {
    const auto read = reader(0, length);
    if (!read || read->size() < length) return std::nullopt;
    bytes = *read;
    return PictureFields(bytes);
}

}  // namespace

PictureHeader readPng(const PictureHeader::Reader& reader) {
    std::string_view bytes;
    const auto fields = headerOf(reader, 33, bytes);
    // The signature, then IHDR, always first and 13 bytes long.
    if (!fields || fields->bigEndian32(8) != 13 || fields->text(12, 4) != "IHDR") return {};
    const std::uint32_t width = fields->bigEndian32(16), height = fields->bigEndian32(20);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return {};
    return sized(Kind::png, width, height);
}

PictureHeader readGif(const PictureHeader::Reader& reader) {
    std::string_view bytes;
    const auto fields = headerOf(reader, 13, bytes);
    if (!fields) return {};
    // Frames are cut to the logical screen, composed into one picture of it.
    return sized(Kind::gif, fields->littleEndian16(6), fields->littleEndian16(8));
}

PictureHeader readBmp(const PictureHeader::Reader& reader, std::uint64_t fileBytes) {
    std::string_view bytes;
    const auto fields = headerOf(reader, 26, bytes);
    if (!fields) return {};
    // The loader holds its information header and everything up to the
    // pixels whole: of a size it knows, within the file.
    const std::uint32_t headerSize = fields->littleEndian32(14);
    const std::uint32_t known[] = {12, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(known), std::end(known), headerSize) == std::end(known) ||
        fields->littleEndian32(10) > fileBytes)
        return {};
    if (headerSize == 12) return sized(Kind::bmp, fields->littleEndian16(18), fields->littleEndian16(20));
    // A negative height is a picture stored top row first.
    const auto width = std::int64_t(std::int32_t(fields->littleEndian32(18)));
    const auto height = std::int64_t(std::int32_t(fields->littleEndian32(22)));
    return sized(Kind::bmp, width, height < 0 ? -height : height);
}

PictureHeader readTga(const PictureHeader::Reader& reader, std::uint64_t fileBytes) {
    std::string_view bytes;
    const auto fields = headerOf(reader, 18, bytes);
    if (!fields) return {};
    const std::uint32_t mapType = fields->byteAt(1), imageType = fields->byteAt(2);
    const bool mapped = imageType == 1 || imageType == 9;
    const bool known = mapped || imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
    if (!known || mapType != (mapped ? 1u : 0u)) return {};
    const std::int64_t width = fields->littleEndian16(12), height = fields->littleEndian16(14);
    const std::int64_t mapBytes = std::int64_t(fields->littleEndian16(5)) * ((fields->byteAt(7) + 7) / 8);
    // Pixels stored as they are: a file shorter than them does not show.
    const std::int64_t pixelBytes = width * height * ((fields->byteAt(16) + 7) / 8);
    if (imageType < 9 && std::uint64_t(18 + fields->byteAt(0) + mapBytes + pixelBytes) > fileBytes) return {};
    // Its colour map, up to 65,535 entries of 4 bytes, is held besides.
    return sized(Kind::tga, width, height, std::int64_t(fields->littleEndian16(5)) * 4);
}

PictureHeader readPnm(const PictureHeader::Reader& reader) {
    // The header is words of text, with comments between them: read within
    // a bound, so a file of comments is refused, not scanned.
    constexpr std::size_t most = 4096;
    const auto read = reader(0, most);
    if (!read || read->size() < 3) return {};
    const std::string_view text = *read;
    const char type = text[1];
    const bool bitmap = type == '1' || type == '4';
    std::int64_t numbers[3] = {0, 0, 0};
    const int wanted = bitmap ? 2 : 3;
    std::size_t at = 2;
    for (int index = 0; index < wanted; ++index) {
        for (;;) {
            if (at >= text.size()) return {};
            if (text[at] == '#') {
                const auto end = text.find('\n', at);
                if (end == std::string_view::npos) return {};
                at = end + 1;
            } else if (std::isspace(static_cast<unsigned char>(text[at]))) {
                ++at;
            } else {
                break;
            }
        }
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) return {};
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            numbers[index] = numbers[index] * 10 + (text[at] - '0');
            if (numbers[index] > 0x7FFFFFFF) return {};
        }
        if (at >= text.size() || !std::isspace(static_cast<unsigned char>(text[at]))) return {};
    }
    // Samples of one or two bytes.
    if (!bitmap && (numbers[2] < 1 || numbers[2] > 65535)) return {};
    return sized(Kind::pnm, numbers[0], numbers[1]);
}

PictureHeader readTiff(const PictureHeader::Reader& reader, std::uint64_t fileBytes) {
    std::string_view bytes;
    const auto head = headerOf(reader, 8, bytes);
    if (!head) return {};
    const bool little = bytes[0] == 'I';
    const auto half = [little](const PictureFields& fields, std::size_t at) {
        return little ? fields.littleEndian16(at) : fields.bigEndian16(at);
    };
    const auto word = [little](const PictureFields& fields, std::size_t at) {
        return little ? fields.littleEndian32(at) : fields.bigEndian32(at);
    };
    if (half(*head, 2) != 42) return {};
    const std::uint64_t directory = word(*head, 4);
    if (directory < 8 || directory >= fileBytes) return {};
    const auto countBytes = reader(directory, 2);
    if (!countBytes) return {};
    const std::uint32_t count = half(PictureFields(*countBytes), 0);
    const auto read = reader(directory + 2, std::size_t(count) * 12);
    if (!read || read->size() < std::size_t(count) * 12 || count == 0) return {};
    // Kept apart from the reader's window, which a value stored elsewhere
    // in the file refills.
    const std::string entries(*read);
    const PictureFields fields(entries);
    std::int64_t width = 0, height = 0, samples = 1, bits = 1, rows = 0, tileWidth = 0, tileHeight = 0;
    std::int64_t compression = 1;
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::size_t at = std::size_t(index) * 12;
        const std::uint32_t tag = half(fields, at), type = half(fields, at + 2), values = word(fields, at + 4);
        // A SHORT or LONG held in the entry itself; BitsPerSample of up to
        // two samples is, and more are stored apart: the first stands for all.
        std::int64_t value = type == 3 ? half(fields, at + 8) : type == 4 ? word(fields, at + 8) : -1;
        if (tag == 258 && type == 3 && values > 2) {
            const auto apart = reader(word(fields, at + 8), 2);
            if (!apart || apart->size() < 2) return {};
            value = half(PictureFields(*apart), 0);
        }
        switch (tag) {
            case 256:
                width = value;
                break;
            case 257:
                height = value;
                break;
            case 258:
                bits = value;
                break;
            case 259:
                compression = value;
                break;
            case 277:
                samples = value;
                break;
            case 278:
                rows = value;
                break;
            case 322:
                tileWidth = value;
                break;
            case 323:
                tileHeight = value;
                break;
            default:
                break;
        }
    }
    if (fields.failed() || bits < 1 || bits > 16 || samples < 1 || samples > 8) return {};
    // Besides the picture, the library holds one strip or one tile decoded
    // (sides of 32 bits each: counted in doubles, then held to what any
    // bound refuses).
    const double sampleBytes = double(samples * ((bits + 7) / 8));
    double buffer = 0;
    if (tileWidth != 0 || tileHeight != 0) {
        if (tileWidth <= 0 || tileHeight <= 0) return {};
        buffer = double(tileWidth) * double(tileHeight) * sampleBytes;
    } else if (width > 0 && height > 0) {
        buffer = double(width) * double(rows <= 0 ? height : std::min(rows, height)) * sampleBytes;
    }
    // Samples stored as they are: a file shorter than them does not show.
    const double rowBytes = std::ceil(double(width) * double(samples) * double(bits) / 8);
    if (compression == 1 && rowBytes * double(height) > double(fileBytes)) return {};
    return sized(Kind::tiff, width, height, std::int64_t(std::min(buffer, 0x1p62)));
}

}  // namespace pellucor::kit::raster_picture_headers
