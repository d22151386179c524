#pragma once

// PNG files made for a test: the bytes of a picture whose pixels a function
// gives (straight RGBA, 0 to 255 each).

#include <cairo.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace pellucor::kit::testing {

using Pixel = std::array<unsigned, 4>;

inline std::string pngBytes(int width, int height, const std::function<Pixel(int x, int y)>& pixel) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const Pixel p = pixel(x, y);
            auto pre = [&](unsigned c) { return (c * p[3] + 127) / 255; };
            row[x] = p[3] << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    std::string bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* chunk, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(chunk), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// The PNG with a private chunk of `bytes` zeros after its header, which
// readers skip: large bytes that are cheap to decode.
inline std::string paddedPng(std::string png, std::size_t bytes) {
    const auto big = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 255), char(v >> 8 & 255), char(v & 255)};
    };
    const std::string chunk = "paDd" + std::string(bytes, '\0');
    std::uint32_t crc = 0xffffffff;
    for (unsigned char c : chunk) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xedb88320 ^ (crc >> 1) : crc >> 1;
    }
    return png.insert(33, big(static_cast<std::uint32_t>(bytes)) + chunk + big(~crc));
}

inline std::string solidPng(unsigned red, unsigned green, unsigned blue, int side = 4) {
    return pngBytes(side, side, [&](int, int) { return Pixel{red, green, blue, 255}; });
}

}  // namespace pellucor::kit::testing
