#pragma once

// What the launch asks of the relaunch and the welcome flow, which live above
// the core: whoever launches hands in the real ones. Alone, it has no copy
// before this one to wait for and no welcome to show.

#include <cstdint>
#include <functional>
#include <optional>

#include "kit/lifecycle/launch_reason.h"

namespace pellucor {

class AppLifecycleHooks {
  public:
    virtual ~AppLifecycleHooks() = default;

    // The copy that relaunched this one.
    virtual std::optional<std::int32_t> relaunchedFrom() const { return std::nullopt; }
    virtual void waitForPreviousCopy(LaunchReason reason, std::function<void(LaunchReason)> continuation) {
        continuation(reason);
    }
    virtual bool isWaiting() const { return false; }
    virtual void accessibilityChanged(bool) {}
    virtual void appDidLaunch(bool showWelcome) { (void)showWelcome; }
    virtual void restoreSettingsPlace() {}
    virtual bool welcomeIsShowing() const { return false; }
    virtual void showWelcomeWindow() {}
};

}  // namespace pellucor
