#include "app/core/app_delegate.h"

#include <cassert>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_mac_tiling.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/core/service_calls.h"
#include "app/core/settings_window_opener.h"
#include "kit/ui/desktop_picture.h"
#include "platform/desktop/login_item_service.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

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
    // Called whatever the relaunch says, so the relaunch mark is always consumed.
    LaunchReason reason = LaunchReason::detect(loginEnabled, platform::UserDefaults::standard(), platform::Date::now());
    ServiceCalls::record("launch reason " + std::string(reason.rawValue()));
    if (lifecycle->relaunchedFrom()) reason = LaunchReason::relaunch;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    lifecycle->waitForPreviousCopy(reason, [weak](LaunchReason reason) {
        if (auto self = weak.lock()) self->launch(reason);
    });
}

void AppDelegate::launch(LaunchReason reason) {
    // The move offer and the updater live above the core; whoever launches
    // hands them in.
    ServiceCalls::record(std::string("offer move ") + displayName);
    if (offerMove) offerMove(displayName);
    ServiceCalls::record("updater start");
    if (startUpdater) startUpdater();
    if (watchdogToolPath.empty())
        startMacTilingWatchdog();
    else
        startMacTilingWatchdog(watchdogToolPath);
    installSignalRestore();

    MosaqController& controller = MosaqController::shared();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    controller.onAccessibility = [weak](bool trusted) {
        if (auto self = weak.lock()) self->accessibilityChanged(trusted);
    };
    // The window engine lives above the core; whoever launches hands it in.
    std::shared_ptr<MosaqWindowEngine> engine = makeEngine ? makeEngine() : std::make_shared<MosaqStubEngine>();
    controller.start(std::move(engine));

    SettingsWindowOpener::shared().observeHide();
    // The menu bar lives above the core; whoever launches hands its install in.
    ServiceCalls::record("menu bar install");
    if (installMenuBar) installMenuBar();
    showLaunchWindow(reason);
}

void AppDelegate::showLaunchWindow(LaunchReason reason) {
    const bool finished = MosaqPreferences::shared().welcomeFinished();
    LaunchWindow window = LaunchWindow::choose(finished, true, reason);
    lifecycle->appDidLaunch(window == LaunchWindow::welcome);
    lifecycle->restoreSettingsPlace();
    if (window == LaunchWindow::settings) {
        platform::RunLoop::main().after(settingsWindowDelay, [] { SettingsWindowOpener::shared().show(); });
    }
}

void AppDelegate::accessibilityChanged(bool trusted) { lifecycle->accessibilityChanged(trusted); }

void AppDelegate::applicationWillTerminate() { MosaqController::shared().stop(); }

bool AppDelegate::applicationShouldHandleReopen(bool) {
    reopen();
    return false;
}

void AppDelegate::reopen() {
    if (lifecycle->isWaiting()) return;
    if (lifecycle->welcomeIsShowing())
        lifecycle->showWelcomeWindow();
    else
        SettingsWindowOpener::shared().show();
}

}  // namespace pellucor
