/*
 * Tracks the settings window's shown, hidden and place state in one shared object and notes its
 * calls in ServiceCalls; observing is noted once until a reset, while showing is noted and counted
 * on every call.
 */
#include "app/core/settings_window_controller.h"

#include "app/core/service_calls.h"

namespace pellucor {

SettingsWindowController& SettingsWindowController::shared() {
    static SettingsWindowController controller;
    return controller;
}

void SettingsWindowController::observeHide() {
    if (observing_) return;
    observing_ = true;
    ServiceCalls::record("settings observe hide");
}

void SettingsWindowController::show(std::optional<std::string> section) {
    shown_ = true;
    hidden_ = false;
    if (section) place_ = *section;
    ++timesShown_;
    ServiceCalls::record("settings show" + (section ? " " + *section : std::string()));
}

}  // namespace pellucor
