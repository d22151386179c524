#pragma once

// The panel's Accessibility prompt: one sentence and one button that closes
// the panel and opens the Accessibility list of System Settings.

#include <functional>

#include "platform/ui/view.h"

namespace pellucor {

struct AccessModule {
    // Closes the panel before System Settings comes to the front.
    std::function<void()> closePanel;

    platform::ui::View body() const;
};

}  // namespace pellucor
