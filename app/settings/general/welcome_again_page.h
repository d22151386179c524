#pragma once

// The General page that runs the first launch's welcome again: the flow
// starts over at its first step and its window comes to the front, in
// front of the settings window, which stays open.

#include "platform/ui/view.h"

namespace pellucor {

struct WelcomeAgainPage {
    // Restarts the shared welcome flow, then shows its window.
    static void showWelcome();

    platform::ui::View body() const;
};

}  // namespace pellucor
