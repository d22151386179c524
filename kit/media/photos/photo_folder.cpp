/*
 * Lists the photos of a folder and makes their thumbnails. Directory entries are put in name
 * order, tested by name and then by content, and collected up to a cap. A file that starts with
 * the PNG signature goes to a row-by-row reader whatever its extension says, and other files go to
 * the pixbuf reader; the listing check and the thumbnail make this same choice, so they have to
 * change together. Bookmarks let a folder be found again later. No state is kept between calls.
 */
#include "kit/media/photos/photo_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "kit/media/images/pixbuf_image_reader.h"
#include "platform/foundation/content_type.h"
#include "platform/foundation/finder_order.h"
#include "platform/foundation/security_scope.h"
#include "platform/render/image_source.h"
#include "platform/render/scaled_png_reader.h"

namespace pellucor::kit {

namespace {

// A path ending in a slash gives an empty name, which isPhoto refuses.
std::string lastComponent(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The status is that of the path itself, so a symbolic link is refused even when it points to a
// photo. A missing file or a failed lookup also gives false.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    return !error && std::filesystem::is_regular_file(status);
}

// Opened without blocking, so a FIFO put in place of a photo cannot hold us.
bool startsAsPng(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat status {};
    char signature[8] = {};
    // The type is checked on the open descriptor, because the path may name something else by now
    // than when it was tested. A file shorter than eight bytes fails the read length and counts as
    // not PNG.
    const bool png = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                     ::read(fd, signature, sizeof signature) == static_cast<ssize_t>(sizeof signature) &&
                     std::string_view(signature, sizeof signature) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    ::close(fd);
    return png;
}

}  // namespace

bool PhotoFolder::canShow(const std::string& path) {
    if (!isRegularFile(path)) return false;
    if (startsAsPng(path)) return platform::render::ScaledPngReader::fits(path);
    return PixbufImageReader::fits(path, PixbufImageReader::Limits{});
}

// Judges the name alone, without touching the disk. Hidden names such as ".jpg" and names ending
// in a dot are refused, and only the text after the last dot counts: "trip.final.JPG" is tested as
// "jpg".
bool PhotoFolder::isPhoto(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return false;
    // The image types are those whose headers are read and whose loaders are installed; a package is a
    // folder however it is named.
    std::string extension = name.substr(dot + 1);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // of non-ASCII names can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const auto type = platform::ContentType::forExtension(extension);
    return PixbufImageReader::extensions().contains(extension) && !(type && type->conformsToPackage);
}

// Gives full paths in the file system's order, subfolders included, with hidden names left out. A
// folder that cannot be opened looks the same as an empty one.
std::vector<std::string> PhotoFolder::entries(const std::string& folder) {
    std::vector<std::string> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    if (error) return {};
    for (; it != end; it.increment(error)) {
        if (error) return {};
        const std::string name = it->path().filename().string();
        if (!name.starts_with('.')) entries.push_back(it->path().string());
    }
    return entries;
}

std::vector<std::string> PhotoFolder::photos(const std::string& folder) { return filter(entries(folder)); }

std::vector<std::string> PhotoFolder::filter(std::vector<std::string> paths) {
    // Only pictures a loader here shows count toward the cap.
    return filter(std::move(paths), canShow);
}

// The name test runs before isFile, which may have to open the file, and the loop ends once the
// cap is reached, so later files are not examined.
std::vector<std::string> PhotoFolder::filter(std::vector<std::string> paths, const IsFile& isFile) {
    std::vector<std::string> result;
    for (auto& path : inNameOrder(std::move(paths))) {
        if (result.size() >= limit) break;
        if (isPhoto(lastComponent(path)) && isFile(path)) result.push_back(std::move(path));
    }
    return result;
}

// Walks the same order with the same cap as filter, so it reports only files met before the
// listing is full. Left-out files do not use up a place. PNG files can count toward the cap but
// are never reported.
std::vector<std::string> PhotoFolder::heldPastTheirFileSize(std::vector<std::string> paths) {
    std::vector<std::string> leftOut;
    std::size_t listed = 0;
    for (auto& path : inNameOrder(std::move(paths))) {
        if (listed >= limit) break;
        if (!isPhoto(lastComponent(path)) || !isRegularFile(path)) continue;
        if (startsAsPng(path)) {
            listed += platform::render::ScaledPngReader::fits(path) ? 1 : 0;
            continue;
        }
        // The detailed answer is needed here: only pictures past their file size are reported,
        // while those failing for another reason are neither counted nor returned.
        const auto fit = PixbufImageReader::fit(path, PixbufImageReader::Limits{});
        if (fit == PixbufImageReader::Fit::fits) ++listed;
        if (fit == PixbufImageReader::Fit::pastItsFileSize) leftOut.push_back(std::move(path));
    }
    return leftOut;
}

std::vector<std::string> PhotoFolder::inNameOrder(std::vector<std::string> paths) {
    // Name order first, so the cap never depends on the file system's order.
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return platform::finderOrderLess(lastComponent(a), lastComponent(b));
    });
    return paths;
}

// A scoped bookmark is preferred and a plain one is the fallback; resolve tries the two kinds in
// the same order.
std::optional<std::string> PhotoFolder::bookmark(const std::string& folder) {
    if (auto scoped = platform::SecurityScope::bookmark(folder, true)) return scoped;
    return platform::SecurityScope::bookmark(folder, false);
}

// The second field tells the caller whether access to the folder was started. It is false for a
// plain bookmark, where no access is started.
std::optional<PhotoFolder::Resolved> PhotoFolder::resolve(const std::string& bookmark) {
    if (auto scoped = platform::SecurityScope::resolve(bookmark, true))
        return Resolved{scoped->path, platform::SecurityScope::startAccessing(scoped->path)};
    if (auto plain = platform::SecurityScope::resolve(bookmark, false)) return Resolved{plain->path, false};
    return std::nullopt;
}

// Gives the length for the longer side at which the shorter side reaches `pixels`. A 6000 by 4000
// picture at 300 needs 300 * 6000 / 4000 = 450. The result is held to the picture's own longer
// side and to 4096, so a 10000 by 500 panorama gets 4096 instead of 6000. Without a usable size,
// `pixels` itself is taken.
int PhotoFolder::maxPixelSize(const std::optional<Size>& pixelSize, double pixels) {
    double value = pixels;
    if (pixelSize) {
        const double shorter = std::min(pixelSize->width, pixelSize->height);
        const double longer = std::max(pixelSize->width, pixelSize->height);
        if (shorter > 0) value = std::min({4096.0, longer, pixels * longer / shorter});
    }
    const double rounded = std::round(value);
    // Written as a negation so that NaN also ends up at 64. The upper bound comes before the cast,
    // since converting a double too large for int is undefined.
    if (!(rounded >= 64)) return 64;
    return rounded > 1e9 ? 1'000'000'000 : static_cast<int>(rounded);
}

// Both sides must be present and readable as numbers. Their sign is not checked here; maxPixelSize
// ignores a size whose shorter side is not positive.
std::optional<Size> PhotoFolder::pixelSize(const platform::PropertyDictionary& properties) {
    auto width = properties.find("PixelWidth"), height = properties.find("PixelHeight");
    if (width == properties.end() || height == properties.end()) return std::nullopt;
    auto w = width->second.readNumber(), h = height->second.readNumber();
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
}

std::optional<platform::ui::Image> PhotoFolder::thumbnail(const std::string& path, double pixels) {
    if (!isRegularFile(path)) return std::nullopt;
    // Either reader hands us the picture's own size before any row is decoded.
    const auto scaled = [pixels](Size source) {
        const double longest = maxPixelSize(source, pixels);
        // The factor never exceeds 1, so small pictures are not enlarged: 20 by 10 has a limit of
        // 64 but keeps its size. A 6000 by 4000 picture at 300 becomes 450 by 300. The lower bound
        // of 1 saves thin strips, as 10000 by 1 would otherwise round to a height of 0.
        const double factor = std::min(1.0, longest / std::max(source.width, source.height));
        return Size{std::max(1.0, std::round(source.width * factor)),
                    std::max(1.0, std::round(source.height * factor))};
    };
    // PNG rows are folded into the thumbnail as they are read; the system's
    // PNG loader would hold the whole picture first.
    if (startsAsPng(path)) {
        // A PNG that this reader refuses gives no thumbnail; it is not handed on to the pixbuf
        // reader.
        auto surface = platform::render::ScaledPngReader::read(path, scaled);
        if (!surface) return std::nullopt;
        return platform::render::imageFromSurface(surface.get());
    }
    PixbufImageReader::Limits limits;
    // The same scaling rule goes in through the limits, so both readers produce equal dimensions
    // for equal pictures.
    limits.scaled = scaled;
    return PixbufImageReader::decodeFile(path, limits);
}

}  // namespace pellucor::kit
