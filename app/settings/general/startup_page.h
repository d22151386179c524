#pragma once

// The Open at login page of the General section: the switch that registers
// the application as a login item, and the way to System Settings while
// macOS waits for the user's approval.

#include <memory>

#include "app/core/mosaq_controller.h"
#include "app/settings/general/login_status_watch.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct StartupPage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();
    platform::ui::State<platform::LoginItemStatus> status{readLoginStatus()};

    // Enabled, or registered and waiting for approval.
    static bool isOn(platform::LoginItemStatus status);
    // Marks the item as set up, registers or unregisters it (a failure shows
    // only as the status that follows), announces the change and reads the
    // status again.
    static platform::LoginItemStatus turn(MosaqController& controller, bool opens);

    platform::ui::View body() const;
};

}  // namespace pellucor
