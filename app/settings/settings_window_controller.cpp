/*
 * Runs the settings window from showing to hand-back. Showing notes the other application, makes
 * the window if there is none, installs the main menu and activates; a delayed check reopens the
 * bundle if activation did not take. Closing goes through windowWillClose to handBack, which drops
 * the window and undoes the menu. window_ tells whether there is a window to work on, and
 * reopenedAt_ limits the reopening. Deferred work holds the controller weakly and looks at its
 * state again when it runs.
 */
#include "app/settings/settings_window_controller.h"

#include <algorithm>

#include "app/core/mosaq_controller.h"
#include "app/core/previous_application.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/menubar/menu_bar_controller.h"
#include "app/settings/main_menu.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

using platform::ActivationPolicy;
using platform::Application;
using platform::RunningApplicationPtr;

namespace {

// rootView stays unset here, so the shared controller makes empty windows until setRootView is
// called.
SettingsWindowController::Surroundings sharedSurroundings() {
    SettingsWindowController::Surroundings surroundings;
    surroundings.closePanel = [] { MenuBarController::shared().closePanel(); };
    surroundings.refreshState = [] {
        MosaqController& controller = MosaqController::shared();
        controller.system().recheck();
        controller.readMacTiling();
        controller.refresh();
    };
    surroundings.welcomeIsUp = [] { return MosaqWelcome::shared().isShowing(); };
    return surroundings;
}

}  // namespace

SettingsWindowController& SettingsWindowController::shared() {
    // The holder is allocated once and never deleted, so no destructor runs at exit. It holds a
    // shared_ptr because weak_from_this works only on an object owned by one.
    static auto* const controller =
        new std::shared_ptr<SettingsWindowController>(make(MosaqSettingsRouter::sharedPointer(), sharedSurroundings()));
    return **controller;
}

std::shared_ptr<SettingsWindowController> SettingsWindowController::make(std::shared_ptr<MosaqSettingsRouter> router,
                                                                         Surroundings surroundings) {
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<SettingsWindowController>(
        new SettingsWindowController(std::move(router), std::move(surroundings)));
}

SettingsWindowController::SettingsWindowController(std::shared_ptr<MosaqSettingsRouter> router,
                                                   Surroundings surroundings)
    : router_(std::move(router)), surroundings_(std::move(surroundings)) {}

void SettingsWindowController::showPlace(const std::optional<MosaqSettingsPlace>& place) {
    if (!place) return show();
    // The section goes first and the topic is set last, on top of whatever showing the section did
    // to the router.
    show(place->section);
    if (place->topic) router_->setGeneralTopic(*place->topic);
}

std::optional<MosaqSettingsPlace> SettingsWindowController::relaunchPlace() const {
    if (!window_ || !(window_->isVisible() || window_->isMiniaturized())) return std::nullopt;
    MosaqSettingsPlace place{router_->section(), std::nullopt};
    if (place.section == MosaqSettingsSection::general) place.topic = router_->generalTopic();
    return place;
}

void SettingsWindowController::show(std::optional<MosaqSettingsSection> section) {
    if (section) router_->setSection(*section);
    if (surroundings_.closePanel) surroundings_.closePanel();
    if (surroundings_.refreshState) surroundings_.refreshState();
    // Must come before the activation below, after which this application would itself be the one
    // in front.
    rememberOtherApp();

    if (!window_) window_ = makeWindow();
    auto window = window_;
    installMainMenu();
    auto& application = Application::shared();
    if (application.isHidden()) application.unhideWithoutActivation();
    if (window->isMiniaturized()) window->deminiaturize();
    window->makeKeyAndOrderFront();
    application.activate();

    // A reopen at 10.0 makes a show at 11.5 stop here, since 1.5 is within the span of 2. The
    // distant past as starting value lets the first show through.
    if (platform::Date::now() - reopenedAt_ <= reopenSpan) return;
    std::weak_ptr<SettingsWindowController> weak = weak_from_this();
    platform::RunLoop::main().after(refrontDelay, [weak, window] {
        auto self = weak.lock();
        // If the window was closed and another made during the delay, the pointers differ and this
        // check lapses; the newer show has its own.
        if (!self || self->window_ != window || !window->isVisible()) return;
        if (Application::shared().isActive()) return;
        // Two quick shows can both pass the test above. With shows at 0 and 0.1, the checks run at
        // 0.15 and 0.25; if the first reopens, the second finds only 0.1 gone and stops.
        if (platform::Date::now() - self->reopenedAt_ <= reopenSpan) return;
        self->reopenApp();
    });
}

void SettingsWindowController::rememberOtherApp() { lastOtherApp_ = PreviousApplication::remembered(lastOtherApp_); }

void SettingsWindowController::reopenApp() {
    // Stamped before the request, so the span counts from asking and not from the answer.
    reopenedAt_ = platform::Date::now();
    platform::Workspace::OpenConfiguration configuration;
    configuration.activates = true;
    configuration.addsToRecentItems = false;
    std::weak_ptr<SettingsWindowController> weak = weak_from_this();
    platform::Workspace::shared().openApplication(
        platform::Bundle::mainBundleURL(), configuration,
        [weak](RunningApplicationPtr, std::optional<std::string> error) {
            // The report may come from another thread: touch nothing before the main queue.
            platform::RunLoop::main().async([weak, failed = error.has_value()] {
                auto self = weak.lock();
                if (!self || !self->window_ || !self->window_->isVisible()) return;
                self->window_->makeKeyAndOrderFront();
                // A successful open was already asked to activate; only a failed one needs the
                // direct call.
                if (failed) Application::shared().activate();
            });
        });
}

std::shared_ptr<MosaqSettingsWindow> SettingsWindowController::makeWindow() {
    auto window = std::make_shared<MosaqSettingsWindow>();
    window->setContentView(surroundings_.rootView ? surroundings_.rootView(router_) : platform::ui::View(), false);
    window->setTitle(windowName);
    // window_ owns the window, so closing must not release it as well; handBack lets go of it.
    window->setReleasedWhenClosed(false);
    window->setTabbingMode(platform::render::WindowTabbingMode::disallowed);
    window->setMinSize(Size{minimumWidth, minimumHeight});
    window->setCollectionBehavior(collectionBehavior);
    std::weak_ptr<SettingsWindowController> weak = weak_from_this();
    // The controller owns the window and the window owns this callback, so a strong capture would
    // keep both alive for good.
    window->onClose = [weak] {
        if (auto self = weak.lock()) self->windowWillClose();
    };

    // Without a saved frame the size comes from the main display, else the first one, else an
    // assumed 1440 by 900. That last gives 820 by 700; a visible area of 1024 by 720 gives 820 by
    // 680.
    if (!window->setFrameUsingName(windowName)) {
        const auto& desktop = platform::Desktop::current();
        const platform::DisplayConfig* screen = desktop.display(desktop.mainDisplay());
        if (!screen && !desktop.displays().empty()) screen = &desktop.displays().front();
        const Rect visible = screen ? screen->visibleFrame : Rect(0, 0, 1440, 900);
        window->setContentSize(Size{std::min(visible.width() - 48, 820.0), std::min(visible.height() - 40, 700.0)});
        window->center();
    }
    // The same name as in the lookup above, so the next window made finds the frame this one
    // leaves.
    window->setFrameAutosaveName(windowName);
    return window;
}

void SettingsWindowController::windowWillClose() {
    std::weak_ptr<SettingsWindowController> weak = weak_from_this();
    // handBack judges by the window's visibility and may destroy the window, so it must wait until
    // the window's own close callback has returned.
    platform::RunLoop::main().async([weak] {
        if (auto self = weak.lock()) self->handBack();
    });
}

void SettingsWindowController::handBack() {
    if (!window_) return;
    // A close that did not take.
    if (window_->isVisible() || window_->isMiniaturized()) return;
    // Dropped before the early returns below, so the next show makes a fresh window even when the
    // application stays regular.
    window_.reset();
    auto& application = Application::shared();
    if (application.activationPolicy() != ActivationPolicy::regular) return;
    if (surroundings_.welcomeIsUp && surroundings_.welcomeIsUp()) return;
    // If the user has already switched to another application, activation is left where it is.
    if (application.isActive()) {
        if (auto previous = PreviousApplication::toHandBackTo(lastOtherApp_))
            PreviousApplication::handActivationTo(previous);
    }
    removeMainMenu();
}

// When the application hides, its own nonactivating panels are marked as unable to hide, so they
// stay on screen. The stored token makes later calls return at once.
void SettingsWindowController::observeHide() {
    if (hideObserver_) return;
    // Never removed. Posted on the main thread, where the windows live.
    hideObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::NSApplicationWillHideNotification, nullptr, [](const platform::Notification&) {
            const pid_t self = platform::RunningApplication::current()->processIdentifier();
            for (const auto& info : platform::WindowList::current().snapshot(true)) {
                if (info.ownerPID != self) continue;
                auto* window = dynamic_cast<platform::render::Window*>(info.delegate);
                if (window && (window->styleMask() & platform::render::WindowStyle::nonactivatingPanel))
                    window->setCanHide(false);
            }
        });
}

}  // namespace pellucor
