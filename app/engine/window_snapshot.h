#pragma once

// A window, and an application's windows, as read through accessibility.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/top_left_rect.h"
#include "layout/window_rules.h"

namespace pellucor {

struct WindowSnapshot {
    std::uint32_t windowID = 0;
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<std::string> title;
    // None unless both the position and the size read.
    std::optional<TopLeftRect> frame;
    bool isMinimized = false;
    bool isFullScreen = false;
    bool positionSettable = false;
    bool sizeSettable = false;

    // What the window rules judge, with the level the window server gives
    // the window (none when it does not list it).
    WindowTraits traits(std::optional<std::int64_t> level = std::nullopt) const {
        return {.role = role,
                .subrole = subrole,
                .level = level,
                .positionSettable = positionSettable,
                .sizeSettable = sizeSettable,
                .isMinimized = isMinimized,
                .isFullScreen = isFullScreen};
    }

    friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

struct AppScan {
    std::int32_t pid = 0;
    // In the order of the application's window list.
    std::vector<WindowSnapshot> windows;
    std::optional<std::uint32_t> focusedWindowID;
    // False when the window list could not be read.
    bool answered = false;
    // Seconds from the start of the scan to its completion.
    double duration = 0;
};

}  // namespace pellucor
