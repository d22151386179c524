/*
 * Copies the status text of the shared controller's published state into the tooltip, from the
 * first install until a reset cancels the subscription, after which install() can subscribe again.
 */
#include "app/core/menu_bar_controller.h"

#include "app/core/mosaq_controller.h"
#include "app/core/service_calls.h"

namespace pellucor {

MenuBarController& MenuBarController::shared() {
    static MenuBarController controller;
    return controller;
}

void MenuBarController::install() {
    if (installed_) return;
    installed_ = true;
    ServiceCalls::record("menu bar install");
    subscription_ =
        MosaqController::shared().state().subscribe([this](const MosaqState& state) { tooltip_ = state.statusText(); });
}

void MenuBarController::reset() {
    subscription_.cancel();
    installed_ = false;
    tooltip_.clear();
}

}  // namespace pellucor
