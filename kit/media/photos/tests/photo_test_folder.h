#pragma once

// A temporary folder of photos for a test: real PNG files of a given size,
// files whose header is a picture's but whose pixels are cut off, and files
// that only look like photos by name.

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit::testing {

struct PhotoTestFolder {
    std::string png(const std::string& name, int width = 8, int height = 8) {
        const std::string path = folder / name;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* context = cairo_create(surface);
        cairo_set_source_rgb(context, 0.2, 0.4, 0.8);
        cairo_paint(context);
        cairo_destroy(context);
        cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
        return path;
    }
    // A picture of one colour in `format`, saved by the loaders' own writer.
    std::string saved(const std::string& name, const char* format, int width = 8, int height = 8) {
        const std::string path = folder / name;
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, width, height);
        gdk_pixbuf_fill(pixbuf, 0x336699ff);
        gdk_pixbuf_save(pixbuf, path.c_str(), format, nullptr, nullptr);
        g_object_unref(pixbuf);
        return path;
    }
    std::string jpeg(const std::string& name, int width = 8, int height = 8) {
        return saved(name, "jpeg", width, height);
    }
    // A tiny JPEG whose header claims `width` × `height`.
    std::string claimedJpeg(const std::string& name, int width, int height) {
        const std::string path = jpeg(name);
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto frame = bytes.find("\xff\xc0");
        bytes[frame + 5] = char(height >> 8);
        bytes[frame + 6] = char(height & 255);
        bytes[frame + 7] = char(width >> 8);
        bytes[frame + 8] = char(width & 255);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // An 8 × 8 PNG whose compressed pixels are garbage.
    std::string corrupt(const std::string& name) {
        const std::string whole = png(name);
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto pixels = bytes.find("IDAT") + 4;
        for (std::size_t i = pixels; i < pixels + 8 && i < bytes.size(); ++i)
            bytes[i] = '\xff';
        std::ofstream(whole, std::ios::binary | std::ios::trunc) << bytes;
        return whole;
    }
    std::string junk(const std::string& name) {
        const std::string path = folder / name;
        std::ofstream(path) << "not an image";
        return path;
    }
    const std::string& path() const { return folder.path(); }

    platform::testing::TemporaryFolder folder;
};

}  // namespace pellucor::kit::testing
