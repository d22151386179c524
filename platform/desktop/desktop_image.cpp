/*
 * Keeps one process-wide table of picture URLs by display. Both functions hold the same mutex for
 * their whole body, and the reader returns a copy.
 */
#include "platform/desktop/desktop_image.h"

#include <map>
#include <mutex>

namespace pellucor::platform {

namespace {
std::mutex urlsLock;
std::map<DisplayID, std::string>& urls() {
    static std::map<DisplayID, std::string> byScreen;
    return byScreen;
}
}  // namespace

std::optional<std::string> DesktopImage::urlForScreen(DisplayID display) {
    std::lock_guard lock(urlsLock);
    auto it = urls().find(display);
    if (it == urls().end()) return std::nullopt;
    return it->second;
}

void DesktopImage::setURLForScreen(DisplayID display, std::optional<std::string> url) {
    std::lock_guard lock(urlsLock);
    if (url) {
        urls()[display] = std::move(*url);
    } else {
        // No picture is stored as no entry; erasing a display that has none changes nothing.
        urls().erase(display);
    }
}

}  // namespace pellucor::platform
