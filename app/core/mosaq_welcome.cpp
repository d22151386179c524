/*
 * Chooses at launch between showing the welcome window after a delay and setting up the login
 * item, noting its steps in the service-call list. The window's controller marks the welcome as
 * showing only when the timer fires, not at launch.
 */
#include "app/core/mosaq_welcome.h"

#include "app/core/mosaq_preferences.h"
#include "app/core/service_calls.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

MosaqWelcome& MosaqWelcome::shared() {
    static MosaqWelcome welcome;
    return welcome;
}

void MosaqWelcome::appDidLaunch(bool show) {
    ServiceCalls::record(show ? "welcome app did launch (show)" : "welcome app did launch");
    if (show && !MosaqPreferences::shared().welcomeFinished()) {
        // This path returns without the login item setup below.
        platform::RunLoop::main().after(showDelay, [] { MosaqWelcomeWindowController::shared().show(); });
        return;
    }
    MosaqPreferences::shared().setUpLoginItemOnce();
}

MosaqWelcomeWindowController& MosaqWelcomeWindowController::shared() {
    static MosaqWelcomeWindowController controller;
    return controller;
}

void MosaqWelcomeWindowController::show() {
    ++timesShown_;
    MosaqWelcome::shared().setShowing(true);
    ServiceCalls::record("welcome window show");
}

}  // namespace pellucor
