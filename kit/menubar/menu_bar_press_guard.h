#pragma once

// Makes sure every left release a window delivers follows a left press: the
// window server can hand a panel that opened mid-click the release alone,
// and controls act only on a press they saw.

#include <vector>

#include "platform/desktop/window_list.h"

namespace pellucor {

struct MenuBarPressGuard {
    // A left press was delivered and its release not yet.
    bool pressed = false;

    // The events to deliver for one incoming event, in order.
    std::vector<platform::DesktopEvent> filter(const platform::DesktopEvent& event);
};

}  // namespace pellucor
