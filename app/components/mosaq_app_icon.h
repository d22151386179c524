#pragma once

// Another application's icon by bundle identifier, drawn 15 % larger than
// the square the layout sees, and the names to show for applications. Icons
// and names are looked up once per bundle identifier and kept for the
// process (main thread only); whether an application is installed is asked
// each time.

#include <string>

#include "platform/ui/view.h"

namespace pellucor {

struct MosaqAppIcon {
    std::string bundleID;
    double size = 30;

    // The bundle's display name, else its name, else its file name without
    // a trailing ".app"; the identifier itself when nothing has it.
    static std::string displayName(const std::string& bundleID);
    static bool isInstalled(const std::string& bundleID);
    // The application's icon, or the generic one when nothing has it.
    static platform::ui::Image icon(const std::string& bundleID);
    // The file name shown for an application bundle: only a trailing ".app" goes.
    static std::string bundleFileName(const std::string& fileDisplayName);

    platform::ui::View body() const;
};

// The application's own mark: its icon when its bundle has one, else the
// accent colour tile with the split-rectangle symbol.
struct MosaqMarkTile {
    double size = 34;

    // Worked out once, on first use, from the main bundle.
    static bool hasAppIcon();
    // Whether a bundle carries an icon: "AppIcon.icns" or "Assets.car".
    static bool bundleHasAppIcon(const std::string& bundlePath);

    platform::ui::View body() const;
};

}  // namespace pellucor
