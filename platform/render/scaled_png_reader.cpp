#include "platform/render/scaled_png_reader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace pellucor::platform::render {

namespace {

// Averages straight RGBA source rows, given top to bottom, into the target's
// premultiplied ARGB32 rows: each target pixel takes the box of source
// pixels that maps onto it.
class RowFolder {
  public:
    RowFolder(int sourceWidth, int sourceHeight, int width, int height, unsigned char* target, int stride)
        : sourceHeight_(sourceHeight),
          height_(height),
          target_(target),
          stride_(stride),
          columnOf_(static_cast<std::size_t>(sourceWidth)),
          columnCount_(static_cast<std::size_t>(width)),
          sums_(static_cast<std::size_t>(width) * 4) {
        for (int x = 0; x < sourceWidth; ++x) {
            const auto column = static_cast<int>(std::int64_t(x) * width / sourceWidth);
            columnOf_[static_cast<std::size_t>(x)] = column;
            ++columnCount_[static_cast<std::size_t>(column)];
        }
    }

    void add(int y, const unsigned char* rgba) {
        const auto row = static_cast<int>(std::int64_t(y) * height_ / sourceHeight_);
        if (row != current_ && rows_ > 0) flush();
        current_ = row;
        ++rows_;
        for (std::size_t x = 0; x < columnOf_.size(); ++x) {
            const unsigned char* p = rgba + x * 4;
            const unsigned a = p[3];
            std::uint64_t* sum = &sums_[static_cast<std::size_t>(columnOf_[x]) * 4];
            sum[0] += (p[0] * a + 127) / 255;
            sum[1] += (p[1] * a + 127) / 255;
            sum[2] += (p[2] * a + 127) / 255;
            sum[3] += a;
        }
    }

    void finish() {
        if (rows_ > 0) flush();
    }

  private:
    void flush() {
        auto* out = reinterpret_cast<std::uint32_t*>(target_ + std::ptrdiff_t(current_) * stride_);
        for (std::size_t x = 0; x < columnCount_.size(); ++x) {
            const std::uint64_t n = std::uint64_t(rows_) * columnCount_[x];
            std::uint64_t* sum = &sums_[x * 4];
            auto mean = [n](std::uint64_t total) { return static_cast<std::uint32_t>((total + n / 2) / n); };
            out[x] = mean(sum[3]) << 24 | mean(sum[0]) << 16 | mean(sum[1]) << 8 | mean(sum[2]);
            std::fill(sum, sum + 4, 0);
        }
        rows_ = 0;
    }

    int sourceHeight_, height_;
    unsigned char* target_;
    int stride_;
    std::vector<int> columnOf_;
    std::vector<std::uint64_t> columnCount_;
    std::vector<std::uint64_t> sums_;
    int current_ = 0;
    int rows_ = 0;
};

// Everything a decode touches, owned outside the function that sets the
// jump point for libpng's errors, so nothing is lost or left half-made when
// it jumps back.
struct Decoding {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    SurfacePointer surface{nullptr, cairo_surface_destroy};
    // Not cleared: the decoder writes every byte before a picture is made,
    // so a header that claims a picture its file cannot hold costs only the
    // rows it reaches.
    std::unique_ptr<unsigned char[]> pixels;
    std::vector<png_bytep> rows;
    std::optional<RowFolder> folder;

    ~Decoding() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

[[noreturn]] void failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warned(png_structp, png_const_charp) {}

int targetSide(double wanted, int source) {
    if (!std::isfinite(wanted)) return source;
    return static_cast<int>(std::clamp<double>(std::lround(wanted), 1, source));
}

// With no target, only the header is read: whether it is one that decodes.
bool decode(Decoding& d, const ScaledPngReader::TargetSize* target, double maximumPixels) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_init_io(d.png, d.file);
    png_set_sig_bytes(d.png, 8);
    png_read_info(d.png, d.info);
    const auto width = static_cast<int>(png_get_image_width(d.png, d.info));
    const auto height = static_cast<int>(png_get_image_height(d.png, d.info));
    if (width <= 0 || height <= 0) return false;
    const double pixels = double(width) * height;
    const bool interlaced = png_get_interlace_type(d.png, d.info) != PNG_INTERLACE_NONE;
    if (pixels > maximumPixels || (interlaced && pixels > ScaledPngReader::maximumInterlacedPixels)) return false;
    if (!target) return true;

    // Every kind of PNG as 8-bit straight RGBA.
    png_set_expand(d.png);
    png_set_strip_16(d.png);
    png_set_gray_to_rgb(d.png);
    png_set_add_alpha(d.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    const std::size_t rowBytes = std::size_t(width) * 4;
    if (png_get_rowbytes(d.png, d.info) != rowBytes) return false;

    const Size wanted = *target ? (*target)(Size{double(width), double(height)}) : Size{double(width), double(height)};
    const int w = targetSide(wanted.width, width), h = targetSide(wanted.height, height);
    d.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(d.surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(d.surface.get());
    d.folder.emplace(width, height, w, h, cairo_image_surface_get_data(d.surface.get()),
                     cairo_image_surface_get_stride(d.surface.get()));
    if (!interlaced) {
        d.pixels.reset(new unsigned char[rowBytes]);
        for (int y = 0; y < height; ++y) {
            png_read_row(d.png, d.pixels.get(), nullptr);
            d.folder->add(y, d.pixels.get());
        }
    } else {
        // The passes fill each row in turn: the rows are kept until the last.
        d.pixels.reset(new unsigned char[rowBytes * std::size_t(height)]);
        d.rows.resize(std::size_t(height));
        for (int y = 0; y < height; ++y)
            d.rows[std::size_t(y)] = d.pixels.get() + rowBytes * std::size_t(y);
        png_read_image(d.png, d.rows.data());
        for (int y = 0; y < height; ++y)
            d.folder->add(y, d.rows[std::size_t(y)]);
    }
    d.folder->finish();
    cairo_surface_mark_dirty(d.surface.get());
    return true;
}

}  // namespace

namespace {

SurfacePointer readFile(std::FILE* file, const ScaledPngReader::TargetSize* target, double maximumPixels,
                        bool* fits = nullptr) {
    Decoding d;
    d.file = file;
    unsigned char signature[8];
    if (!d.file || std::fread(signature, 1, sizeof signature, d.file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return {nullptr, cairo_surface_destroy};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned);
    if (d.png) d.info = png_create_info_struct(d.png);
    if (!d.info || !decode(d, target, maximumPixels)) return {nullptr, cairo_surface_destroy};
    if (fits) *fits = true;
    return std::move(d.surface);
}

}  // namespace

namespace {

SurfacePointer openAndRead(const std::string& path, const ScaledPngReader::TargetSize* target, double maximumPixels,
                           bool* fits = nullptr) {
    // O_NONBLOCK: a FIFO put at the path, even after the caller looked at
    // it, must not hang the open. Only a regular file is read, through the
    // very descriptor that was checked.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return {nullptr, cairo_surface_destroy};
    struct stat info {};
    std::FILE* file = nullptr;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) file = ::fdopen(descriptor, "rb");
    if (!file) {
        ::close(descriptor);
        return {nullptr, cairo_surface_destroy};
    }
    return readFile(file, target, maximumPixels, fits);
}

}  // namespace

SurfacePointer ScaledPngReader::read(const std::string& path, const TargetSize& target, double maximumPixels) {
    return openAndRead(path, &target, maximumPixels);
}

bool ScaledPngReader::fits(const std::string& path, double maximumPixels) {
    bool fits = false;
    openAndRead(path, nullptr, maximumPixels, &fits);
    return fits;
}

}  // namespace pellucor::platform::render
