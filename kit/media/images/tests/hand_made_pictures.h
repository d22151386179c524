#pragma once

// Pictures written by hand as bytes, for tests and benchmarks of the
// readers: headers that claim a size (with little or no picture after
// them), small flat pictures the loaders decode, and the fixtures.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// A HEIF's header alone: brands, and a primary item whose `ispe` gives the
// size and whose data (the brands' bytes) lie in the file.
inline std::string heifHeader(std::uint32_t width, std::uint32_t height) {
    const std::string full(4, '\0');
    const std::string properties = box("ipco", box("ispe", full + bigEndian(width) + bigEndian(height)));
    const std::string associations = box("ipma", full + bigEndian(1) + bigEndian(1, 2) + "\x01\x81");
    const std::string locations = box("iloc", full + "\x44" + std::string(1, '\0') + bigEndian(1, 2) + bigEndian(1, 2) +
                                                  bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(8) + bigEndian(16));
    return box("ftyp", std::string("heic") + bigEndian(0) + "mif1heic") +
           box("meta", full + box("pitm", full + bigEndian(1, 2)) + locations + box("iprp", properties + associations));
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

}  // namespace pellucor::kit::testing
