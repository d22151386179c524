#pragma once

// Pictures written by hand as bytes, for tests and benchmarks of the
// readers: headers that claim a size (with little or no picture after
// them), small flat pictures the loaders decode, and the fixtures.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellucor::kit::testing {

// A picture kept in fixtures/, made once by a tool not installed here.
inline std::string fixture(const char* name) {
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline std::string bigEndian(std::uint32_t v, int bytes = 4) {
    std::string out;
    for (int k = bytes - 1; k >= 0; --k)
        out.push_back(char(v >> (8 * k) & 255));
    return out;
}

inline std::string littleEndian(std::uint32_t v, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k)
        out.push_back(char(v >> (8 * k) & 255));
    return out;
}

inline std::string box(const std::string& type, const std::string& content) {
    return bigEndian(std::uint32_t(8 + content.size())) + type + content;
}

// Bits written most significant first, and HEVC's exp-Golomb numbers.
struct BitWriter {
    std::string bytes;
    int used = 8;
    void bits(std::uint64_t value, int count) {
        for (int k = count - 1; k >= 0; --k) {
            if (used == 8) bytes.push_back('\0'), used = 0;
            // Past 64 bits, the value's leading zeros.
            const unsigned bit = k < 64 ? unsigned(value >> k & 1) : 0;
            bytes.back() = char(static_cast<unsigned char>(bytes.back()) | bit << (7 - used++));
        }
    }
    void golomb(std::uint64_t value) {
        int length = 0;
        while ((value + 1) >> (length + 1))
            ++length;
        bits(0, length);
        bits(value + 1, length + 1);
    }
};

// An HEVC sequence parameter set of `width` × `height`, with its NAL header.
inline std::string hevcSequenceParameters(std::uint32_t width, std::uint32_t height) {
    BitWriter sps;
    sps.bits(0x4201, 16);  // its NAL header
    sps.bits(0x01, 8);     // no sub-layers
    sps.bits(0, 96);       // profile and level
    sps.golomb(0);         // its id
    sps.golomb(1);         // 4:2:0
    sps.golomb(width);
    sps.golomb(height);
    sps.bits(1, 1);
    return sps.bytes;
}

// A NAL unit after its length in one byte, as `hevcConfiguration` has them.
inline std::string hevcUnit(const std::string& unit) { return std::string(1, char(unit.size())) + unit; }

// An `hvcC` whose sequence parameter set codes `width` × `height`, its NAL
// units' lengths in one byte.
inline std::string hevcConfiguration(std::uint32_t width, std::uint32_t height) {
    const std::string sps = hevcSequenceParameters(width, height);
    return std::string(22, '\0') + "\x01\xa1" + bigEndian(1, 2) + bigEndian(std::uint32_t(sps.size()), 2) + sps;
}

// `heif` (a `heifHeader` or `avifHeader`) with its item's data moved to
// `data`, put at the file's end.
inline std::string withItemData(std::string heif, const std::string& data) {
    const std::size_t extent = heif.find("iloc") + 18;
    heif.replace(extent, 8, bigEndian(std::uint32_t(heif.size())) + bigEndian(std::uint32_t(data.size())));
    return heif + data;
}

// A HEIF's header alone: brands, and a primary HEVC item whose `ispe`
// claims `width` × `height` and whose coded picture is `coded` (the same
// when none), whose data (the brands' bytes) lie in the file.
inline std::string heifHeader(std::uint32_t width, std::uint32_t height,
                              std::optional<std::pair<std::uint32_t, std::uint32_t>> coded = std::nullopt) {
    const std::string full(4, '\0');
    const auto [codedWidth, codedHeight] = coded.value_or(std::pair{width, height});
    const std::string properties = box("ipco", box("ispe", full + bigEndian(width) + bigEndian(height)) +
                                                   box("hvcC", hevcConfiguration(codedWidth, codedHeight)));
    const std::string associations = box("ipma", full + bigEndian(1) + bigEndian(1, 2) + "\x02\x81\x82");
    const std::string locations = box("iloc", full + "\x44" + std::string(1, '\0') + bigEndian(1, 2) + bigEndian(1, 2) +
                                                  bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(8) + bigEndian(16));
    const std::string information = box("iinf", full + bigEndian(1, 2) +
                                                    box("infe", "\x02" + std::string(3, '\0') + bigEndian(1, 2) +
                                                                    bigEndian(0, 2) + "hvc1" + std::string(1, '\0')));
    return box("ftyp", std::string("heic") + bigEndian(0) + "mif1heic") +
           box("meta", full + box("pitm", full + bigEndian(1, 2)) + locations + information +
                           box("iprp", properties + associations));
}

// A JPEG by hand of one flat grey: tables of one code each, then one scan
// of the DC values of every block (all alike, a bit each). `frame` 0xC2 is
// progressive; `scanned` components in the first scan.
inline std::string flatJpeg(std::uint32_t width, std::uint32_t height, unsigned frame, int scanned = 3) {
    const auto segment = [](unsigned marker, const std::string& payload) {
        return std::string{'\xff', char(marker)} + bigEndian(std::uint32_t(payload.size() + 2), 2) + payload;
    };
    const std::string oneCode = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
    std::string scan(1, char(scanned));
    for (int component = 1; component <= scanned; ++component)
        scan += std::string{char(component), '\0'};
    scan += frame == 0xC2 ? std::string(3, '\0') : std::string("\x00\x3f\x00", 3);
    return "\xff\xd8" + segment(0xDB, std::string(1, '\0') + std::string(64, '\x01')) +
           segment(frame, "\x08" + bigEndian(height, 2) + bigEndian(width, 2) +
                              std::string("\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00", 10)) +
           segment(0xC4, std::string(1, '\0') + oneCode) + segment(0xC4, std::string(1, '\x10') + oneCode) +
           segment(0xDA, scan) + std::string(64, '\0') + "\xff\xd9";
}

// A lossless WebP of one colour: five one-symbol codes, so no pixel takes a bit.
inline std::string flatLosslessWebp(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t header = (width - 1) | (height - 1) << 14;
    // No transform, no colour cache, no meta codes; five simple codes of symbol 0.
    const std::string payload = "\x2f" + littleEndian(header, 4) + "\x88\x88\x08";
    return "RIFF" + littleEndian(std::uint32_t(12 + payload.size()), 4) + "WEBPVP8L" +
           littleEndian(std::uint32_t(payload.size()), 4) + payload;
}

// A still WebP of the extended format: a canvas of `width` × `height`
// around the picture chunk of `simple`, a WebP of the simple format.
inline std::string extendedWebp(std::uint32_t width, std::uint32_t height, const std::string& simple) {
    const std::string chunks = "VP8X" + littleEndian(10, 4) + std::string(4, '\0') + littleEndian(width - 1, 3) +
                               littleEndian(height - 1, 3) + simple.substr(12);
    return "RIFF" + littleEndian(std::uint32_t(4 + chunks.size()), 4) + "WEBP" + chunks;
}

// A lossy WebP's key frame header and nothing of its picture.
inline std::string lossyWebpHeader(std::uint32_t width, std::uint32_t height) {
    const std::string payload = std::string("\x50\x00\x00\x9d\x01\x2a", 6) + littleEndian(width, 2) +
                                littleEndian(height, 2) + std::string(6, '\0');
    return "RIFF" + littleEndian(std::uint32_t(12 + payload.size()), 4) + "WEBPVP8 " +
           littleEndian(std::uint32_t(payload.size()), 4) + payload;
}

// A PNG signature and header that promise `width` × `height` (Adam7 when
// `interlaced`), and hardly any pixels.
inline std::string pngHeader(std::uint32_t width, std::uint32_t height, bool interlaced = false) {
    std::string chunk =
        "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x06\x00\x00", 4) + char(interlaced);
    std::uint32_t crc = 0xffffffff;
    for (unsigned char c : chunk) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xedb88320 ^ (crc >> 1) : crc >> 1;
    }
    // The start of a pixel chunk, where the reader has learned the size.
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(~crc) + bigEndian(4096) + "IDAT" +
           std::string(64, '\0');
}

// An AV1 sequence header OBU of `width` × `height` (at most 65,536 a side).
inline std::string av1SequenceHeader(std::uint32_t width, std::uint32_t height) {
    BitWriter sequence;
    sequence.bits(0, 3);     // profile
    sequence.bits(0b11, 2);  // a still picture, its header reduced
    sequence.bits(0, 5);     // level
    sequence.bits(15, 4), sequence.bits(15, 4);
    sequence.bits(width - 1, 16), sequence.bits(height - 1, 16);
    return "\x0a" + std::string(1, char(sequence.bytes.size())) + sequence.bytes;
}

// An AVIF of a grid of one tile, `output` wide and high, whose tile's
// `av1C` is the plain 4 bytes and whose data starts with a sequence header
// of `tile` a side.
inline std::string avifGrid(std::uint32_t output, std::uint32_t tile) {
    const std::string full(4, '\0');
    const std::string properties = box("ipco", box("ispe", full + bigEndian(output) + bigEndian(output)) +
                                                   box("av1C", std::string("\x81\x00\x0c\x00", 4)));
    const std::string associations =
        box("ipma", full + bigEndian(2) + bigEndian(1, 2) + "\x01\x81" + bigEndian(2, 2) + "\x01\x82");
    const auto infe = [&](std::uint32_t item, const char* type) {
        return box("infe",
                   "\x02" + std::string(3, '\0') + bigEndian(item, 2) + bigEndian(0, 2) + type + std::string(1, '\0'));
    };
    const std::string information = box("iinf", full + bigEndian(2, 2) + infe(1, "grid") + infe(2, "av01"));
    const std::string gridData = std::string(4, '\0') + bigEndian(output, 2) + bigEndian(output, 2);
    const std::string tileData = av1SequenceHeader(tile, tile);
    // The two items' data follow the boxes: first the grid's, then the tile's.
    const auto locations = [&](std::uint32_t start) {
        return box("iloc", full + "\x44" + std::string(1, '\0') + bigEndian(2, 2) + bigEndian(1, 2) + bigEndian(0, 2) +
                               bigEndian(1, 2) + bigEndian(start) + bigEndian(std::uint32_t(gridData.size())) +
                               bigEndian(2, 2) + bigEndian(0, 2) + bigEndian(1, 2) +
                               bigEndian(std::uint32_t(start + gridData.size())) +
                               bigEndian(std::uint32_t(tileData.size())));
    };
    const auto file = [&](std::uint32_t start) {
        return box("ftyp", std::string("avif") + bigEndian(0) + "mif1avif") +
               box("meta", full + box("pitm", full + bigEndian(1, 2)) + locations(start) + information +
                               box("iprp", properties + associations));
    };
    return file(std::uint32_t(file(0).size())) + gridData + tileData;
}

// An AVIF's header alone: a primary AV1 item whose `av1C` carries a
// sequence header of `width` × `height` (at most 65,536 a side).
inline std::string avifHeader(std::uint32_t width, std::uint32_t height) {
    const std::string units = av1SequenceHeader(width, height);
    std::string header = heifHeader(width, height);
    const std::string hevc = box("hvcC", hevcConfiguration(width, height));
    const std::string av1 = box("av1C", std::string("\x81\x00\x0c\x00", 4) + units);
    header.replace(header.find(hevc), hevc.size(), av1);
    header.replace(header.find("hvc1"), 4, "av01");
    // Every box around it grows by the difference.
    const auto grow = [&](const char* type) {
        const std::size_t at = header.find(type) - 4;
        std::uint32_t size = 0;
        for (int k = 0; k < 4; ++k)
            size = size << 8 | static_cast<unsigned char>(header[at + k]);
        header.replace(at, 4, bigEndian(std::uint32_t(size + av1.size() - hevc.size())));
    };
    for (const char* type : {"meta", "iprp", "ipco"})
        grow(type);
    return header.replace(4 + header.find("ftyp"), 4, "avif");
}

// A GIF of one colour: a frame of the whole screen in 2-bit codes that
// clear, give colour 0 and end.
inline std::string flatGif(std::uint32_t width, std::uint32_t height) {
    return "GIF89a" + littleEndian(width, 2) + littleEndian(height, 2) + std::string("\x80\0\0\0\0\0\xff\xff\xff", 9) +
           "\x2c" + std::string(4, '\0') + littleEndian(width, 2) + littleEndian(height, 2) +
           std::string("\0\x02\x02\x4c\x01\0\x3b", 7);
}

// A true-colour TGA's header (uncompressed, or of type 10 run-length
// coded), and its pixels of one colour.
inline std::string tgaHeader(std::uint32_t width, std::uint32_t height, char type = 2) {
    return std::string("\0\0", 2) + type + std::string(9, '\0') + littleEndian(width, 2) + littleEndian(height, 2) +
           "\x18\x20";
}
inline std::string flatTga(std::uint32_t width, std::uint32_t height) {
    return tgaHeader(width, height) + std::string(std::size_t(width) * height * 3, '\x40');
}

// A binary portable pixmap's header, and its pixels of one colour.
inline std::string pnmHeader(std::uint32_t width, std::uint32_t height) {
    return "P6\n# flat\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}
inline std::string flatPnm(std::uint32_t width, std::uint32_t height) {
    return pnmHeader(width, height) + std::string(std::size_t(width) * height * 3, '\x40');
}

// A BMP's file and information headers, and hardly any pixels.
inline std::string bmpHeader(std::uint32_t width, std::uint32_t height) {
    return "BM" + littleEndian(70, 4) + littleEndian(0, 4) + littleEndian(54, 4) + littleEndian(40, 4) +
           littleEndian(width, 4) + littleEndian(height, 4) + littleEndian(1, 2) + littleEndian(24, 2) +
           std::string(24, '\0') + std::string(16, '\0');
}

// A TIFF's header and first directory, of one strip of 64 bytes,
// uncompressed (1) or otherwise.
inline std::string tiffHeader(std::uint32_t width, std::uint32_t height, std::uint32_t compression = 1) {
    const auto entry = [](std::uint32_t tag, std::uint32_t value) {
        return littleEndian(tag, 2) + littleEndian(4, 2) + littleEndian(1, 4) + littleEndian(value, 4);
    };
    return "II*" + std::string(1, '\0') + littleEndian(8, 4) + littleEndian(8, 2) + entry(256, width) +
           entry(257, height) + entry(258, 8) + entry(259, compression) + entry(262, 1) + entry(273, 200) +
           entry(278, height) + entry(279, 64) + std::string(4, '\0') + std::string(200 - 110 + 64, '\0');
}

// A TIFF of one sample of 8 bits in tiles of `tileSide`², deflated, with
// one tile of 64 bytes.
inline std::string tiledTiffHeader(std::uint32_t width, std::uint32_t height, std::uint32_t tileSide) {
    const auto entry = [](std::uint32_t tag, std::uint32_t value) {
        return littleEndian(tag, 2) + littleEndian(4, 2) + littleEndian(1, 4) + littleEndian(value, 4);
    };
    return "II*" + std::string(1, '\0') + littleEndian(8, 4) + littleEndian(9, 2) + entry(256, width) +
           entry(257, height) + entry(258, 8) + entry(259, 8) + entry(262, 1) + entry(322, tileSide) +
           entry(323, tileSide) + entry(324, 200) + entry(325, 64) + std::string(4, '\0') +
           std::string(200 - 122 + 64, '\0');
}

// A TIFF of three samples of 8 bits, LZW, whose bits per sample are stored
// before its directory, as writers that put the directory last do.
inline std::string tiffWithSamplesBeforeItsDirectory(std::uint32_t width, std::uint32_t height) {
    const auto entry = [](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        return littleEndian(tag, 2) + littleEndian(type, 2) + littleEndian(count, 4) + littleEndian(value, 4);
    };
    const std::string samples = littleEndian(8, 2) + littleEndian(8, 2) + littleEndian(8, 2) + std::string(2, '\0');
    return "II*" + std::string(1, '\0') + littleEndian(16, 4) + samples + littleEndian(9, 2) + entry(256, 4, 1, width) +
           entry(257, 4, 1, height) + entry(258, 3, 3, 8) + entry(259, 4, 1, 5) + entry(262, 4, 1, 2) +
           entry(273, 4, 1, 200) + entry(277, 4, 1, 3) + entry(278, 4, 1, height) + entry(279, 4, 1, 64) +
           std::string(4, '\0') + std::string(200 - 130 + 64, '\0');
}

// An icon container of one PNG entry, as the icon loader takes it.
inline std::string icnsOfPng(const std::string& png) {
    const std::string entry = "ic09" + bigEndian(std::uint32_t(8 + png.size())) + png;
    return "icns" + bigEndian(std::uint32_t(8 + entry.size())) + entry;
}

// For each format a photo folder lists, by an extension of it: a header
// of under 1 KB that claims the largest picture its fields can (a HEIC's
// `ispe` claims 64 × 64; its decoder would make 65,535²).
inline std::vector<std::pair<std::string, std::string>> largestHeaders() {
    return {
        {"jpg", flatJpeg(65535, 65535, 0xC2)},
        {"png", pngHeader(0x7FFFFFFF, 0x7FFFFFFF)},
        {"webp", flatLosslessWebp(16384, 16384)},
        {"heic", heifHeader(64, 64, std::pair{65535u, 65535u})},
        {"avif", avifHeader(65536, 65536)},
        {"gif", flatGif(65535, 65535)},
        {"bmp", bmpHeader(0x7FFFFFFF, 0x7FFFFFFF)},
        {"tiff", tiffHeader(0xFFFFFFFF, 0xFFFFFFFF, 8)},
        {"tga", tgaHeader(65535, 65535, 10) + std::string(64, '\0')},
        {"ppm", pnmHeader(0x7FFFFFFF, 0x7FFFFFFF) + std::string(64, '\0')},
    };
}

}  // namespace pellucor::kit::testing
