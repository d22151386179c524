#include "kit/media/images/pixbuf_image_reader.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
bool isRaster(GdkPixbufFormat* format) {
    return format && !gdk_pixbuf_format_is_scalable(format) && !gdk_pixbuf_format_is_disabled(format);
}

bool isRasterFormat(GdkPixbufLoader* loader) { return isRaster(gdk_pixbuf_loader_get_format(loader)); }

struct HeaderCheck {
    const PixbufImageReader::Limits* limits = nullptr;
    bool sizeOnly = false;
    bool refused = false;
    std::optional<Size> size;
};

bool isJpeg(GdkPixbufLoader* loader) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
    const bool jpeg = name && std::string_view(name) == "jpeg";
    g_free(name);
    return jpeg;
}

std::int64_t ceilDivided(std::int64_t value, int divisor) { return (value + divisor - 1) / divisor; }

// What a loader holds to make a picture of `wanted`: the JPEG loader decodes
// at 1/2, 1/4 or 1/8 of the size when that still covers what is wanted (the
// same choice it makes itself); every other loader holds the whole picture.
// The divisor is raised past the wanted size when that is what brings the
// held pixels within `most`; none when no divisor does.
std::optional<int> heldDivisor(bool jpeg, Size source, Size wanted, std::int64_t most) {
    const auto width = static_cast<std::int64_t>(source.width), height = static_cast<std::int64_t>(source.height);
    const auto held = [&](int divisor) { return ceilDivided(width, divisor) * ceilDivided(height, divisor); };
    if (!jpeg) return held(1) <= most ? std::optional<int>(1) : std::nullopt;
    int divisor = 1;
    while (divisor < 8 && ceilDivided(width, divisor * 2) >= wanted.width &&
           ceilDivided(height, divisor * 2) >= wanted.height)
        divisor *= 2;
    while (divisor < 8 && held(divisor) > most)
        divisor *= 2;
    return held(divisor) <= most ? std::optional<int>(divisor) : std::nullopt;
}

void pictureSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto& check = *static_cast<HeaderCheck*>(data);
    const Size source{double(width), double(height)};
    Size wanted = source;
    if (check.limits && check.limits->scaled && !check.sizeOnly) {
        const Size asked = check.limits->scaled(source);
        const auto side = [](double value, int most) {
            return std::isfinite(value) ? std::clamp(static_cast<int>(std::lround(value)), 1, most) : most;
        };
        wanted = Size{double(side(asked.width, width)), double(side(asked.height, height))};
    }
    // Size only: whether the smallest picture the loader can make fits.
    if (check.sizeOnly) wanted = Size{1, 1};
    std::optional<int> divisor;
    if (width > 0 && height > 0 && isRasterFormat(loader)) {
        if (!check.limits)
            divisor = 1;
        else if (isJpeg(loader))
            divisor =
                heldDivisor(true, source, wanted, std::min(check.limits->maxPixels, check.limits->maxScaledPixels));
        else
            divisor = heldDivisor(false, source, wanted, check.limits->maxPixels);
    }
    if (divisor)
        check.size = source;
    else
        check.refused = true;
    // A size of 0 makes the loader stop before it allocates anything.
    if (check.refused || check.sizeOnly) {
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    // Past what is wanted only when the bound asks for a coarser decode.
    if (*divisor > 1) {
        wanted.width = std::min(wanted.width, double(ceilDivided(width, *divisor)));
        wanted.height = std::min(wanted.height, double(ceilDivided(height, *divisor)));
    }
    if (wanted.width < width || wanted.height < height)
        gdk_pixbuf_loader_set_size(loader, static_cast<int>(wanted.width), static_cast<int>(wanted.height));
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

const std::set<std::string>& PixbufImageReader::extensions() {
    static const std::set<std::string> known = [] {
        std::set<std::string> all;
        GSList* formats = gdk_pixbuf_get_formats();
        for (GSList* item = formats; item; item = item->next) {
            auto* format = static_cast<GdkPixbufFormat*>(item->data);
            if (!isRaster(format)) continue;
            gchar** names = gdk_pixbuf_format_get_extensions(format);
            for (gchar** name = names; name && *name; ++name) {
                std::string lower(*name);
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                all.insert(std::move(lower));
            }
            g_strfreev(names);
        }
        g_slist_free(formats);
        return all;
    }();
    return known;
}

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

std::optional<Size> PixbufImageReader::pixelSize(const std::string& path) { return headerSize(path, nullptr); }

bool PixbufImageReader::fits(const std::string& path, const Limits& limits) {
    return headerSize(path, &limits).has_value();
}

std::optional<Size> PixbufImageReader::headerSize(const std::string& path, const Limits* limits) {
    PictureFile file(path, headerBytes);
    if (!file.isOpen()) return std::nullopt;
    HeaderCheck check;
    check.limits = limits;
    check.sizeOnly = true;
    loadPicture([&] { return file.next(); }, check);
    if (check.refused) return std::nullopt;
    return check.size;
}

}  // namespace pellucor::kit
