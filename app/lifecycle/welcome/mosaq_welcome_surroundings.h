#pragma once

// Points the welcome window at what lives above the lifecycle: the menu-bar
// panel it closes, the settings window that keeps the application regular,
// the main menu, and the welcome's root view over its card.

#include "app/lifecycle/mosaq_welcome_window_controller.h"

namespace pellucor {

MosaqWelcomeWindowController::Surroundings mosaqWelcomeSurroundings();

}  // namespace pellucor
