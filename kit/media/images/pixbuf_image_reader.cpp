#include "kit/media/images/pixbuf_image_reader.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/media/images/picture_header.h"
#include "platform/foundation/logger.h"

namespace pellucor::kit {

namespace {

constexpr std::size_t readChunk = 64u << 10;
// Where a loader's header must have shown the picture's size (the
// containers read here are read as far as their files go).
constexpr std::size_t headerBytes = 4u << 20;

using Kind = PictureHeader::Kind;

// The loader each format whose header is read here is handed to, by name.
// Only these: a loader whose format's size is not read first (an icon
// container decodes its pictures before it tells their size) is never
// asked, nor is a drawing's, which renders whatever it describes.
struct AdmittedFormat {
    Kind kind;
    std::string_view loader;
};
constexpr AdmittedFormat admittedFormats[] = {
    {Kind::jpeg, "jpeg"},      {Kind::webpLossy, "webp"}, {Kind::webpLossless, "webp"}, {Kind::webpAnimated, "webp"},
    {Kind::heif, "heif/avif"}, {Kind::png, "png"},        {Kind::gif, "gif"},           {Kind::bmp, "bmp"},
    {Kind::tiff, "tiff"},      {Kind::tga, "tga"},        {Kind::pnm, "pnm"},
};

std::optional<std::string_view> loaderFor(Kind kind) {
    for (const auto& format : admittedFormats)
        if (format.kind == kind) return format.loader;
    return std::nullopt;
}

bool isAdmitted(GdkPixbufFormat* format) {
    if (!format || gdk_pixbuf_format_is_scalable(format) || gdk_pixbuf_format_is_disabled(format)) return false;
    gchar* name = gdk_pixbuf_format_get_name(format);
    const bool admitted = name && std::any_of(std::begin(admittedFormats), std::end(admittedFormats),
                                              [name](const auto& known) { return known.loader == name; });
    g_free(name);
    return admitted;
}

struct HeaderCheck {
    const PixbufImageReader::Limits* limits = nullptr;
    bool sizeOnly = false;
    bool refused = false;
    std::optional<Size> size;
    // What the header told before the loader was handed anything.
    std::optional<PictureHeader> header;
    std::uint64_t fileBytes = 0;
};

double ceilDivided(double value, int divisor) { return std::ceil(value / divisor); }

// How a loader holds a picture while it makes it (measured): the JPEG
// loader decodes at 1/2, 1/4 or 1/8 of the size, the lossy WebP loader
// straight to the size asked for, every other one the whole picture first
// (the HEIF loader twice over, in its planes and its pixels; the animated
// WebP loader every frame at the canvas's size, and two more; the GIF
// loader a byte a pixel of each frame besides).
struct Holding {
    bool eighths = false;
    bool scaled = false;
    double bytesPerPixel = 4;
    double copies = 1;
    // Held whatever the scale: a progressive JPEG's coefficients, a lossy
    // WebP's alpha plane, a TIFF's strip.
    double fixedBytes = 0;
};

Holding holdingOf(const PictureHeader& header) {
    Holding holding;
    holding.fixedBytes = double(header.bufferBytes);
    switch (header.kind) {
        case Kind::jpeg:
            holding.eighths = true;
            holding.fixedBytes += double(header.coefficientBytes);
            break;
        case Kind::webpLossy:
            holding.scaled = true;
            if (header.alpha) holding.fixedBytes += header.size.width * header.size.height;
            break;
        case Kind::webpAnimated:
            holding.copies = double(header.frames) + 2;
            break;
        case Kind::heif:
            holding.bytesPerPixel = 8;
            break;
        case Kind::gif:
            holding.bytesPerPixel = 5;
            break;
        case Kind::webpLossless:
        case Kind::png:
        case Kind::bmp:
        case Kind::tiff:
        case Kind::tga:
        case Kind::pnm:
        case Kind::unreadable:
            break;
    }
    return holding;
}

// The divisor a loader decodes `source` at to make a picture of `wanted`
// (1 where it holds the whole picture or scales as it decodes): for JPEG
// the one the loader chooses itself, raised past the wanted size when that
// is what brings what it holds within the bounds; none when nothing does.
// What is held is bounded in pixels and, against the file's own size, in
// bytes: a few bytes that claim a huge picture are refused.
std::optional<int> heldDivisor(const Holding& holding, Size source, Size wanted,
                               const PixbufImageReader::Limits& limits, std::uint64_t fileBytes) {
    const double allowed = double(limits.freeHeldBytes) + double(limits.heldBytesPerFileByte) * double(fileBytes);
    const double most = double(limits.maxPixels);
    const auto held = [&](int divisor) {
        return ceilDivided(source.width, divisor) * ceilDivided(source.height, divisor);
    };
    if (holding.fixedBytes > std::max(most * 4, 0.0)) return std::nullopt;
    if (holding.scaled) {
        const double pixels = wanted.width * wanted.height;
        if (pixels > most || pixels * 4 + holding.fixedBytes > allowed) return std::nullopt;
        return 1;
    }
    if (!holding.eighths) {
        const double pixels = held(1) * holding.copies;
        if (pixels > most || pixels * holding.bytesPerPixel + holding.fixedBytes > allowed) return std::nullopt;
        return 1;
    }
    const double scaledMost = std::min(most, double(limits.maxScaledPixels));
    const auto fits = [&](int divisor) {
        return held(divisor) <= scaledMost && held(divisor) * 4 + holding.fixedBytes <= allowed;
    };
    int divisor = 1;
    while (divisor < 8 && ceilDivided(source.width, divisor * 2) >= wanted.width &&
           ceilDivided(source.height, divisor * 2) >= wanted.height)
        divisor *= 2;
    while (divisor < 8 && !fits(divisor))
        divisor *= 2;
    return fits(divisor) ? std::optional<int>(divisor) : std::nullopt;
}

// What the loader's decoder makes, before any cut to the picture shown.
Size decodedSize(const PictureHeader& header) {
    if (!header.codedSize) return header.size;
    return Size{std::max(header.size.width, header.codedSize->width),
                std::max(header.size.height, header.codedSize->height)};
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
    // No larger than its header said (turned, perhaps, as a HEIF's item
    // properties turn it), or the bound was checked on the wrong size.
    const Size header = decodedSize(*check.header);
    const bool withinHeader = std::max(width, height) <= std::max(header.width, header.height) &&
                              std::min(width, height) <= std::min(header.width, header.height);
    std::optional<int> divisor;
    if (width > 0 && height > 0 && withinHeader && isAdmitted(gdk_pixbuf_loader_get_format(loader))) {
        if (!check.limits)
            divisor = 1;
        else
            divisor = heldDivisor(holdingOf(*check.header), check.header->codedSize ? header : source, wanted,
                                  *check.limits, check.fileBytes);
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
        wanted.width = std::min(wanted.width, ceilDivided(width, *divisor));
        wanted.height = std::min(wanted.height, ceilDivided(height, *divisor));
    }
    if (wanted.width < width || wanted.height < height)
        gdk_pixbuf_loader_set_size(loader, static_cast<int>(wanted.width), static_cast<int>(wanted.height));
}

// The header's verdict before any loader is asked: refused when it is none
// read here, or when even the smallest picture a loader would make of it
// does not fit.
void checkContainer(HeaderCheck& check, const PictureHeader::Reader& reader) {
    check.header = PictureHeader::read(reader, check.fileBytes);
    if (!check.header || !loaderFor(check.header->kind)) {
        check.refused = true;
        return;
    }
    if (check.limits &&
        !heldDivisor(holdingOf(*check.header), decodedSize(*check.header), Size{1, 1}, *check.limits, check.fileBytes))
        check.refused = true;
    else
        check.size = check.header->size;
}

// The loaders' own warnings (a damaged file's) go to the log, not to the
// terminal of whoever shows a photo.
void logLoaderMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                           G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
        const auto toLog = [](const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
            static const platform::Logger logger("app.ostermere.kit", "images");
            logger.debug(std::string(domain ? domain : "") + ": " + (message ? message : ""));
        };
        for (const char* domain : {static_cast<const char*>(nullptr), "GdkPixbuf"})
            g_log_set_handler(domain, levels, toLog, nullptr);
    });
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
    if (check.refused || (check.sizeOnly && check.size)) return std::nullopt;
    logLoaderMessages();
    // The loader of the format whose header was read, never one the bytes
    // might pick for themselves.
    GError* opened = nullptr;
    GdkPixbufLoader* loader =
        gdk_pixbuf_loader_new_with_type(std::string(*loaderFor(check.header->kind)).c_str(), &opened);
    g_clear_error(&opened);
    if (!loader) return std::nullopt;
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
        size_ = fd_ >= 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    }
    ~PictureFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }

    // Bytes anywhere in the file, through a window of their own, so the
    // pieces `next` gives go on from where they were.
    std::optional<std::string_view> at(std::uint64_t offset, std::size_t length) {
        if (offset >= windowStart_ && offset + length <= windowStart_ + window_.size())
            return std::string_view(window_).substr(offset - windowStart_, length);
        window_.resize(std::max(length, readChunk));
        std::size_t filled = 0;
        while (filled < window_.size()) {
            const ssize_t n =
                ::pread(fd_, window_.data() + filled, window_.size() - filled, static_cast<off_t>(offset + filled));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                window_.clear();
                return std::nullopt;
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        window_.resize(filled);
        windowStart_ = offset;
        return std::string_view(window_).substr(0, std::min(length, filled));
    }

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
    std::uint64_t size_ = 0;
    std::vector<char> buffer_ = std::vector<char>(readChunk);
    std::string window_;
    std::uint64_t windowStart_ = 0;
};

}  // namespace

const std::set<std::string>& PixbufImageReader::extensions() {
    static const std::set<std::string> known = [] {
        std::set<std::string> all;
        GSList* formats = gdk_pixbuf_get_formats();
        for (GSList* item = formats; item; item = item->next) {
            auto* format = static_cast<GdkPixbufFormat*>(item->data);
            if (!isAdmitted(format)) continue;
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
    check.fileBytes = bytes.size();
    checkContainer(check, [bytes](std::uint64_t offset, std::size_t length) -> std::optional<std::string_view> {
        return offset < bytes.size() ? bytes.substr(offset, length) : std::string_view();
    });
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
    check.fileBytes = file.size();
    checkContainer(check, [&](std::uint64_t offset, std::size_t length) { return file.at(offset, length); });
    return loadPicture([&] { return file.next(); }, check);
}

std::optional<Size> PixbufImageReader::pixelSize(const std::string& path) { return headerSize(path, nullptr); }

bool PixbufImageReader::fits(const std::string& path, const Limits& limits) {
    return headerSize(path, &limits).has_value();
}

PixbufImageReader::Fit PixbufImageReader::fit(const std::string& path, const Limits& limits) {
    if (fits(path, limits)) return Fit::fits;
    Limits anyFileSize = limits;
    anyFileSize.freeHeldBytes = std::numeric_limits<std::int64_t>::max() / 2;
    return fits(path, anyFileSize) ? Fit::pastItsFileSize : Fit::refused;
}

std::optional<Size> PixbufImageReader::headerSize(const std::string& path, const Limits* limits) {
    PictureFile file(path, headerBytes);
    if (!file.isOpen()) return std::nullopt;
    HeaderCheck check;
    check.limits = limits;
    check.sizeOnly = true;
    check.fileBytes = file.size();
    checkContainer(check, [&](std::uint64_t offset, std::size_t length) { return file.at(offset, length); });
    loadPicture([&] { return file.next(); }, check);
    if (check.refused) return std::nullopt;
    return check.size;
}

}  // namespace pellucor::kit
