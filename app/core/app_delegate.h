#pragma once

// The program entry and the application delegate: the launch in its fixed
// order, the launch window, termination and reopen.

#include <functional>
#include <memory>
#include <string>

#include "app/core/app_lifecycle_hooks.h"
#include "app/core/mosaq_window_engine.h"
#include "platform/desktop/application.h"

namespace pellucor {

class AppDelegate : public platform::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
  public:
    static constexpr double settingsWindowDelay = 0.4;
    static constexpr const char* displayName = "Pellucor Mosaq";

    void applicationDidFinishLaunching() override { beginLaunch(); }
    void applicationWillTerminate() override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;

    void beginLaunch();
    void launch(LaunchReason reason);
    void showLaunchWindow(LaunchReason reason);
    void accessibilityChanged(bool trusted);
    void reopen();

    // The engine the launch creates (the application's snap engine unless
    // set) and the defaults tool the watchdog restores with.
    std::function<std::shared_ptr<MosaqWindowEngine>()> makeEngine;
    std::string watchdogToolPath;
    // Installs the menu-bar item once the controller has started.
    std::function<void()> installMenuBar;
    // The offer to move into Applications (it may end the process) and the
    // updater's start, first in the launch.
    std::function<void(const std::string& displayName)> offerMove;
    std::function<void()> startUpdater;
    // The relaunch and the welcome flow; none leaves the launch without them.
    std::shared_ptr<AppLifecycleHooks> lifecycle = std::make_shared<AppLifecycleHooks>();
};

// Makes the application an accessory with one delegate and runs it; returns
// when the application ends.
void runApplication(const std::shared_ptr<AppDelegate>& delegate);

}  // namespace pellucor
