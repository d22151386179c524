/*
 * Takes the application from its start to its first window and handles later reopening. The launch
 * first settles its reason, then waits for a previous copy if there is one, and only then starts
 * the services, the controller and the menu bar. The reason travels through the whole chain and in
 * the end decides which window appears. Most of the work is done by shared objects, so the order
 * of the calls here is what matters.
 */
#include "app/core/app_delegate.h"

#include <cassert>

#include "app/core/install_location.h"
#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_mac_tiling.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_relaunch.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/core/mosaq_updater.h"
#include "app/core/mosaq_welcome.h"
#include "app/core/service_calls.h"
#include "app/core/settings_window_opener.h"
#include "kit/ui/desktop_picture.h"
#include "platform/desktop/login_item_service.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

// The application gets a plain pointer, so the caller's shared pointer has to keep the delegate
// alive until run returns. It must be called on the main thread.
void runApplication(const std::shared_ptr<AppDelegate>& delegate) {
    assert(platform::RunLoop::isMainThread());
    platform::Application& app = platform::Application::shared();
    app.setDelegate(delegate.get());
    app.setActivationPolicy(platform::ActivationPolicy::accessory);
    app.run();
}

void AppDelegate::beginLaunch() {
    showDesktopPictureOnScreens();
    const bool loginEnabled = platform::LoginItemService::mainApp().status() == platform::LoginItemStatus::enabled;
    LaunchReason reason =
        LaunchReasons::atLaunch(loginEnabled, platform::UserDefaults::standard(), platform::Date::now());
    MosaqRelaunch& relaunch = MosaqRelaunch::shared();
    // Having been started by another copy outranks the reason worked out above, so a relaunch
    // opens no window of its own.
    if (relaunch.relaunchedFrom()) reason = LaunchReason::relaunch;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The continuation may run later, so it holds the delegate weakly and does nothing once that
    // is gone.
    relaunch.waitForPreviousCopy(reason, [weak](LaunchReason reason) {
        if (auto self = weak.lock()) self->launch(reason);
    });
}

void AppDelegate::launch(LaunchReason reason) {
    InstallLocation::offerMove(displayName);
    MosaqUpdater::shared().start();
    // An empty path leaves the choice of tool to the watchdog's own default.
    if (watchdogToolPath.empty())
        startMacTilingWatchdog();
    else
        startMacTilingWatchdog(watchdogToolPath);
    installSignalRestore();

    MosaqController& controller = MosaqController::shared();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Set before the controller starts, so that a change reported during the start already has a
    // receiver.
    controller.onAccessibility = [weak](bool trusted) {
        if (auto self = weak.lock()) self->accessibilityChanged(trusted);
    };
    // The window engine lives above the core; whoever launches hands it in.
    std::shared_ptr<MosaqWindowEngine> engine = makeEngine ? makeEngine() : std::make_shared<MosaqStubEngine>();
    controller.start(std::move(engine));

    SettingsWindowOpener::shared().observeHide();
    // The menu bar lives above the core; whoever launches hands its install in.
    ServiceCalls::record("menu bar install");
    // The hook is optional, and calling an empty std::function would throw.
    if (installMenuBar) installMenuBar();
    showLaunchWindow(reason);
}

// The welcome flow is told about the launch in either case, with a flag for whether to show
// itself. The settings window is the only one opened from here, 0.4 seconds later and after its
// place has been restored.
void AppDelegate::showLaunchWindow(LaunchReason reason) {
    const bool finished = MosaqPreferences::shared().welcomeFinished();
    LaunchWindow window = LaunchReasons::window(finished, reason);
    MosaqWelcome::shared().appDidLaunch(window == LaunchWindow::welcome);
    MosaqRelaunch::shared().restoreSettingsPlace();
    if (window == LaunchWindow::settings) {
        platform::RunLoop::main().after(settingsWindowDelay, [] { SettingsWindowOpener::shared().show(); });
    }
}

void AppDelegate::accessibilityChanged(bool trusted) { MosaqRelaunch::shared().accessibilityChanged(trusted); }

void AppDelegate::applicationWillTerminate() { MosaqController::shared().stop(); }

// The argument is ignored, so a reopen acts the same with or without visible windows. Returning
// false, as in AppKit, says that the default handling is not wanted.
bool AppDelegate::applicationShouldHandleReopen(bool) {
    reopen();
    return false;
}

// While a previous copy is still being waited for, the launch has not run yet, so no window may
// open. After that a welcome in progress comes before the settings.
void AppDelegate::reopen() {
    if (MosaqRelaunch::shared().isWaiting()) return;
    if (MosaqWelcome::shared().isShowing())
        MosaqWelcomeWindowController::shared().show();
    else
        SettingsWindowOpener::shared().show();
}

}  // namespace pellucor
