#include "kit/media/images/pixbuf_image_reader.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <memory>
#include <vector>

namespace pellucor::kit {

namespace {

constexpr std::size_t readChunk = 64u << 10;
// Where a header must have shown the picture's size.
constexpr std::size_t headerBytes = 4u << 20;

// Raster formats only: a drawing's loader would render whatever it describes.
bool isRasterFormat(GdkPixbufLoader* loader) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    if (!format) return false;
    gchar* name = gdk_pixbuf_format_get_name(format);
    // Debian's HEIC and AVIF loader names itself "heif/avif".
    static constexpr std::array<std::string_view, 7> raster = {"png", "jpeg", "heif/avif", "webp",
                                                               "gif", "tiff", "bmp"};
    const bool known = name && std::find(raster.begin(), raster.end(), std::string_view(name)) != raster.end();
    g_free(name);
    return known;
}

struct HeaderCheck {
    const PixbufImageReader::Limits* limits = nullptr;
    bool sizeOnly = false;
    bool refused = false;
    std::optional<Size> size;
};

void pictureSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto& check = *static_cast<HeaderCheck*>(data);
    const std::int64_t pixels = std::int64_t(width) * height;
    if (width <= 0 || height <= 0 || !isRasterFormat(loader) || (check.limits && pixels > check.limits->maxPixels)) {
        check.refused = true;
    } else {
        check.size = Size{double(width), double(height)};
    }
    // A size of 0 makes the loader stop before it allocates anything.
    if (check.refused || check.sizeOnly) {
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    if (!check.limits || !check.limits->scaled) return;
    const Size wanted = check.limits->scaled(*check.size);
    const auto side = [](double value, int most) {
        return std::isfinite(value) ? std::clamp(static_cast<int>(std::lround(value)), 1, most) : most;
    };
    const int scaledWidth = side(wanted.width, width), scaledHeight = side(wanted.height, height);
    if (scaledWidth < width || scaledHeight < height) gdk_pixbuf_loader_set_size(loader, scaledWidth, scaledHeight);
}

platform::ui::Image imageFromPixbuf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    auto pixels = std::make_shared<std::vector<unsigned char>>(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const guchar* row = data + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guchar* in = row + std::size_t(x) * channels;
            unsigned char* out = &(*pixels)[(std::size_t(y) * width + x) * 4];
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = alpha ? in[3] : 255;
        }
    }
    return platform::ui::Image::bitmap({double(width), double(height)}, std::move(pixels));
}

// Hands the loader what `next` gives (an empty piece ends it) until the
// header refuses the picture; the decoded picture, turned upright.
template <typename Next>
std::optional<platform::ui::Image> loadPicture(Next next, HeaderCheck& check) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(pictureSizePrepared), &check);
    bool written = true;
    while (written && !check.refused && !(check.sizeOnly && check.size)) {
        const std::optional<std::string_view> piece = next();
        if (!piece) {
            written = false;
            break;
        }
        if (piece->empty()) break;
        GError* error = nullptr;
        written =
            gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(piece->data()), piece->size(), &error);
        g_clear_error(&error);
    }
    GError* error = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    std::optional<platform::ui::Image> image;
    if (written && closed && !check.refused && !check.sizeOnly) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
            if (GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(pixbuf)) {
                image = imageFromPixbuf(upright);
                g_object_unref(upright);
            }
        }
    }
    g_object_unref(loader);
    return image;
}

// A regular file's bytes in pieces, opened without blocking (a FIFO is
// refused), within a byte bound. None: a read failed.
class PictureFile {
  public:
    explicit PictureFile(const std::string& path, std::size_t limit)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)), limit_(limit) {
        struct stat status {};
        if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) ||
                         status.st_size > static_cast<off_t>(PixbufImageReader::maxFileBytes))) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~PictureFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    bool isOpen() const { return fd_ >= 0; }

    std::optional<std::string_view> next() {
        if (read_ >= limit_) return std::string_view();
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.data(), std::min(buffer_.size(), limit_ - read_));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            read_ += static_cast<std::size_t>(n);
            return std::string_view(buffer_.data(), static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_;
    std::size_t limit_;
    std::size_t read_ = 0;
    std::vector<char> buffer_ = std::vector<char>(readChunk);
};

}  // namespace

std::optional<platform::ui::Image> PixbufImageReader::decode(std::string_view bytes, const Limits& limits) {
    HeaderCheck check;
    check.limits = &limits;
    return loadPicture(
        [&]() -> std::optional<std::string_view> {
            const std::string_view piece = bytes.substr(0, readChunk);
            bytes.remove_prefix(piece.size());
            return piece;
        },
        check);
}

std::optional<platform::ui::Image> PixbufImageReader::decodeFile(const std::string& path, const Limits& limits) {
    PictureFile file(path, maxFileBytes);
    if (!file.isOpen()) return std::nullopt;
    HeaderCheck check;
    check.limits = &limits;
    return loadPicture([&] { return file.next(); }, check);
}

std::optional<Size> PixbufImageReader::pixelSize(const std::string& path) {
    PictureFile file(path, headerBytes);
    if (!file.isOpen()) return std::nullopt;
    HeaderCheck check;
    check.sizeOnly = true;
    loadPicture([&] { return file.next(); }, check);
    if (check.refused) return std::nullopt;
    return check.size;
}

}  // namespace pellucor::kit
