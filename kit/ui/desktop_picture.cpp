/*
 * Draws the user's desktop picture, or a dawn image or plain colour when that cannot or should not
 * be shown. The picture's address is turned into a path, checked against the protected folders of
 * the home folder and only then made into a thumbnail; a failure at any step yields no image, and
 * drawing moves on to the next choice. The view and the screen backdrop both go through this path.
 */
#include "kit/ui/desktop_picture.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "kit/almanac/pellucor_dawn.h"
#include "platform/desktop/application_bundle.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_image.h"
#include "platform/render/image_source.h"
#include "platform/render/screen_picture.h"

namespace pellucor {

using namespace platform::ui;
namespace fs = std::filesystem;

namespace {

constexpr int thumbnailMaxPixelSize = 1600;

// An unset or empty HOME falls back to the user database. If that has no folder either, the path
// is empty, which `isProtected` answers by protecting everything.
fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// Absolute, without dot segments, through every symbolic link that exists.
fs::path standardised(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return path.lexically_normal();
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return (ec ? absolute : resolved).lexically_normal();
}

// Compares whole components, not characters, so "/h/Pictures2" is not within "/h/Pictures". A
// folder counts as within itself.
bool isWithin(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // the trailing separator of "a/b/"
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

const std::vector<std::string>& DesktopPicture::protectedFolders() {
    static const std::vector<std::string> folders = {"Pictures", "Desktop", "Documents", "Downloads",
                                                     "Library/Mobile Documents"};
    return folders;
}

bool DesktopPicture::isProtected(const fs::path& picture, const fs::path& home) {
    if (home.empty()) return true;  // without a home folder nothing can be told apart
    // Links are resolved on both sides, so a link elsewhere that leads into a protected folder is
    // caught, and so is a picture in a protected folder that is itself a link to another place.
    fs::path file = standardised(picture);
    fs::path base = standardised(home);
    return std::any_of(protectedFolders().begin(), protectedFolders().end(),
                       [&](const std::string& name) { return isWithin(file, standardised(base / name)); });
}

std::optional<fs::path> DesktopPicture::filePath(const std::string& url) {
    auto path = platform::pathFromFileURL(url);
    if (!path) return std::nullopt;
    return fs::path(*path);
}

std::optional<Image> DesktopPicture::makeThumbnail(const std::optional<std::string>& url, const fs::path& home) {
    if (!url) return std::nullopt;
    auto path = filePath(*url);
    // The check comes before the thumbnail call, so a picture in a protected folder is not
    // decoded.
    if (!path || isProtected(*path, home)) return std::nullopt;
    return platform::render::thumbnailOfImageFile(path->string(), thumbnailMaxPixelSize);
}

const std::optional<Image>& DesktopPicture::desktopThumbnail() {
    static OnceImage thumbnail;
    return thumbnail.get([]() -> std::optional<Image> {
        const auto& desktop = platform::Desktop::current();
        if (desktop.displays().empty()) return std::nullopt;
        return makeThumbnail(platform::DesktopImage::urlForScreen(desktop.mainDisplay()), homeFolder());
    });
}

View DesktopPicture::drawing(Size area, bool prefersDawn, const std::function<const std::optional<Image>&()>& thumbnail,
                             const std::optional<Image>& dawn) {
    const double w = area.width, h = area.height;
    if (!prefersDawn) {
        // The thumbnail is passed as a function, so it is asked for only when the dawn is not
        // preferred. If it gives nothing, control falls through to the dawn image.
        if (const auto& picture = thumbnail(); picture) {
            return ImageView(picture->withResizable())
                .aspectRatio(std::nullopt, ContentMode::fill)
                .frame(w, h, Alignment::top());
        }
    }
    if (dawn) {
        double aspect = dawn->intrinsicSize.height / std::max(1.0, dawn->intrinsicSize.width);
        // Shifting up by 0.3 of the height leaves 0.7 of it below the top, hence h / 0.7. For an
        // area of 1000 by 800 and an aspect of 0.5, the width asks for 500 and the height for
        // about 1143; the larger wins, the shift is about 343, and the lower edge lands at 800.
        double height = std::max(w * aspect, h / 0.7);
        // At least as wide as the area, and after the shift up its lower edge
        // still reaches the bottom: the area is always covered.
        return ImageView(dawn->withResizable())
            .frame(height / aspect, height)
            .offset(0, -0.3 * height)
            .frame(w, h, Alignment::top());
    }
    // The last resort when neither image is there, so the area is filled in any case.
    return ColorView(Color::sRGB(0.16, 0.23, 0.55));
}

View DesktopPicture::body() const {
    // Copied so that the closure, which runs once the size is known, does not depend on this view
    // still existing.
    bool dawnWanted = prefersDawn;
    return GeometryReader(
        [dawnWanted](Size size) { return drawing(size, dawnWanted, desktopThumbnail, PellucorDawn::image()); });
}

void showDesktopPictureOnScreens() {
    platform::render::setDesktopBackdrop([] { return View(DesktopPicture{false}); });
}

}  // namespace pellucor
