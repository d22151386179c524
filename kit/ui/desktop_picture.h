#pragma once

// A view that fills the space it is given with a picture of the user's
// desktop: a thumbnail of the main screen's desktop picture, or the dawn
// artwork when that is unwanted or cannot be had, or a plain deep blue.
// Pictures in the user's private folders are never read.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace pellucor {

using platform::ui::Image;
using platform::ui::View;

struct DesktopPicture {
    bool prefersDawn = false;

    View body() const;

    // The folders under the home folder whose contents are never read.
    static const std::vector<std::string>& protectedFolders();
    // Whether `picture` lies in one of them, after both are made absolute,
    // standardised and resolved through symbolic links, a whole folder at a time.
    static bool isProtected(const std::filesystem::path& picture, const std::filesystem::path& home);
    // The path of a file URL; none for any other URL.
    static std::optional<std::filesystem::path> filePath(const std::string& url);
    // A thumbnail of the picture at `url` (at most 1600 pixels on its longer
    // side), none on any failure.
    static std::optional<Image> makeThumbnail(const std::optional<std::string>& url, const std::filesystem::path& home);
    // The main screen's thumbnail, made once per process on first use.
    static const std::optional<Image>& desktopThumbnail();

    // The drawing for an area, from the thumbnail (asked for only when it is
    // wanted) and the artwork.
    static View drawing(Size area, bool prefersDawn, const std::function<const std::optional<Image>&()>& thumbnail,
                        const std::optional<Image>& dawn);
};

// Has the simulated screens' pictures stand on the desktop picture.
void showDesktopPictureOnScreens();

}  // namespace pellucor
