#pragma once

// A picture of one simulated display as a person would see it: the desktop
// picture (or a deep-blue fallback), other applications' windows drawn as
// plain windows with their titles, this process's windows and panels with
// their content, all in level order, and the menu bar with the front
// application's name and the status items.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/screen.h"
#include "platform/foundation/result.h"
#include "platform/render/canvas.h"
#include "platform/ui/view.h"

namespace pellucor::platform::render {

struct ScreenPictureOptions {
    // None: the display that holds the menu bar.
    std::optional<DisplayID> display;
    double scale = 1;
    // A PNG drawn to fill the screen; the fallback is drawn when it is missing
    // or cannot be read.
    std::optional<std::string> desktopPicture;
};

// What stands on a screen without a readable picture file (the kit's desktop
// picture, for one): a view laid out in the screen's size. None: the deep-blue
// fallback.
void setDesktopBackdrop(std::function<ui::View()> backdrop);

// None when there is no such display.
std::unique_ptr<Canvas> pictureOfScreen(const ScreenPictureOptions& options = {});
// Why none was saved: no such display, a picture too large to make, or a
// file that could not be written.
Result<void, std::string> writeScreenPicture(const std::string& path, const ScreenPictureOptions& options = {});

}  // namespace pellucor::platform::render
