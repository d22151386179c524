#pragma once

// The launch's hooks into the relaunch and the welcome flow, handed to the
// application delegate by whoever launches.

#include "app/core/app_lifecycle_hooks.h"

namespace pellucor {

class MosaqLifecycle : public AppLifecycleHooks {
  public:
    std::optional<std::int32_t> relaunchedFrom() const override;
    void waitForPreviousCopy(LaunchReason reason, std::function<void(LaunchReason)> continuation) override;
    bool isWaiting() const override;
    void accessibilityChanged(bool trusted) override;
    void appDidLaunch(bool showWelcome) override;
    void restoreSettingsPlace() override;
    bool welcomeIsShowing() const override;
    void showWelcomeWindow() override;
};

}  // namespace pellucor
