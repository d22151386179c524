#pragma once

// The workspace's desktop picture of each simulated screen, as the URL the
// platform gives for it (a file URL, or any other the user's settings hold).

#include <optional>
#include <string>

#include "platform/desktop/screen.h"

namespace pellucor::platform {

struct DesktopImage {
    DesktopImage() = delete;
    static std::optional<std::string> urlForScreen(DisplayID display);
    // None: the screen has no picture.
    static void setURLForScreen(DisplayID display, std::optional<std::string> url);
};

}  // namespace pellucor::platform
