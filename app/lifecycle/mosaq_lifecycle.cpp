/*
 * Forwards the launch hooks to the shared objects that do the work: the wait for an earlier copy,
 * access changes and the Settings place go to MosaqRelaunch, the launch notice and the welcome's
 * state to MosaqWelcome, and opening the window to its controller. Nothing is stored here, so each
 * call looks up the current shared instance.
 */
#include "app/lifecycle/mosaq_lifecycle.h"

#include "app/lifecycle/mosaq_relaunch.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/mosaq_welcome_window_controller.h"

namespace pellucor {

std::optional<std::int32_t> MosaqLifecycle::relaunchedFrom() const { return MosaqRelaunch::shared().relaunchedFrom(); }

void MosaqLifecycle::waitForPreviousCopy(LaunchReason reason, std::function<void(LaunchReason)> continuation) {
    MosaqRelaunch::shared().waitForPreviousCopy(reason, std::move(continuation));
}

bool MosaqLifecycle::isWaiting() const { return MosaqRelaunch::shared().isWaiting(); }

void MosaqLifecycle::accessibilityChanged(bool trusted) { MosaqRelaunch::shared().accessibilityChanged(trusted); }

void MosaqLifecycle::appDidLaunch(bool showWelcome) { MosaqWelcome::shared().appDidLaunch(showWelcome); }

void MosaqLifecycle::restoreSettingsPlace() { MosaqRelaunch::shared().restoreSettingsPlace(); }

bool MosaqLifecycle::welcomeIsShowing() const { return MosaqWelcome::shared().isShowing(); }

void MosaqLifecycle::showWelcomeWindow() { MosaqWelcomeWindowController::shared().show(); }

}  // namespace pellucor
