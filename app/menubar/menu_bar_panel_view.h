#pragma once

// The menu-bar panel's root view: leaves the window's transparent margin
// around the visible panel, fixes its size and reports size changes on the
// next turn of the main queue so the window can refit.

#include <functional>

#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MenuBarPanelView {
    std::function<void()> openSettings;
    std::function<void()> hideIcon;
    std::function<void()> quit;
    std::function<void()> done;
    std::function<void()> resized;
    platform::ui::State<bool> appeared{false};

    platform::ui::View body() const;
};

}  // namespace pellucor
