/*
 * Drives the application's life cycle, activation, hiding and menu actions. Its state is spread
 * out: the activation policy and a second hidden flag live in the current `RunningApplication`,
 * the front application in `Desktop` and the windows in `WindowList`. `run` stays in the loop, or
 * in its hook, until `terminate` stops it, so both hooks have to be set beforehand. `hide`
 * remembers the windows it orders out and `unhideWithoutActivation` brings back just those.
 */
#include "platform/desktop/application.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/menu.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::platform {

Application& Application::shared() {
    static Application application;
    return application;
}

void Application::setActivationPolicy(ActivationPolicy policy) { RunningApplication::current()->policy_ = policy; }

ActivationPolicy Application::activationPolicy() const { return RunningApplication::current()->activationPolicy(); }

void Application::run() {
    if (running_) return;
    running_ = true;
    if (delegate_) delegate_->applicationDidFinishLaunching();
    // The delegate may already have called `terminate` while launching. Its stop is then spent and
    // would not be repeated, so entering the loop now could leave nothing to end it.
    if (!terminating_) {
        if (runHook_)
            runHook_();
        else
            RunLoop::main().run();
    }
    running_ = false;
}

void Application::terminate() {
    if (terminating_) return;
    // Set before the delegate is told, so that a `terminate` called from within
    // `applicationWillTerminate` returns at once.
    terminating_ = true;
    if (delegate_) delegate_->applicationWillTerminate();
    if (stopHook_)
        stopHook_();
    else
        RunLoop::main().stop();
}

bool Application::reopen(bool hasVisibleWindows) {
    return delegate_ ? delegate_->applicationShouldHandleReopen(hasVisibleWindows) : true;
}

void Application::setRunLoopHooks(std::function<void()> run, std::function<void()> stop) {
    runHook_ = std::move(run);
    stopHook_ = std::move(stop);
}

bool Application::isActive() const {
    const auto front = Desktop::current().frontmost();
    return front && front == RunningApplication::current();
}

void Application::activate() {
    auto& desktop = Desktop::current();
    const auto self = desktop.self();
    // Recorded before the desktop is asked, so a refused attempt is on record too.
    desktop.recordActivation("activate " + std::to_string(self->processIdentifier()));
    if (desktop.activationAnswer(self->processIdentifier()) != Desktop::ActivationAnswer::takes) return;
    desktop.activate(self->processIdentifier());
}

void Application::yieldActivationToApplication(const RunningApplicationPtr& application) {
    if (!application) return;
    Desktop::current().recordActivation("yield " + std::to_string(application->processIdentifier()));
}

void Application::hide() {
    if (hidden_) return;
    // Posted while `hidden_` is still false and the windows are still in place, so observers see
    // the state before hiding.
    NotificationCenter::defaultCenter().post(NSApplicationWillHideNotification, this);
    hidden_ = true;
    RunningApplication::current()->hidden_ = true;
    auto& list = WindowList::current();
    const pid_t self = RunningApplication::current()->processIdentifier();
    for (const auto& window : list.snapshot()) {
        if (window.ownerPID != self || !window.canHide) continue;
        // Kept in snapshot order for unhiding. With 7, 5, 3 from front to back, ordering 3, 5 and
        // then 7 to the front restores the same stack.
        hiddenWindows_.push_back(window.number);
        list.orderOut(window.number);
    }
    auto& desktop = Desktop::current();
    if (desktop.frontmost() == RunningApplication::current()) desktop.resignFront();
}

void Application::unhideWithoutActivation() {
    if (!hidden_) return;
    hidden_ = false;
    RunningApplication::current()->hidden_ = false;
    auto& list = WindowList::current();
    // Back to front, so the front window ends in front again.
    for (auto it = hiddenWindows_.rbegin(); it != hiddenWindows_.rend(); ++it) {
        // A window that left the list while the application was hidden is passed over.
        if (list.window(*it)) list.orderFront(*it);
    }
    hiddenWindows_.clear();
}

bool Application::sendKeyEquivalent(const DesktopEvent& event) {
    return mainMenu_ && mainMenu_->performKeyEquivalent(event);
}

bool Application::sendAction(const std::string& action) {
    // Recorded before anyone handles it, so actions that nobody takes are listed as well.
    sentActions_.push_back(action);
    auto& list = WindowList::current();
    if (const auto key = list.keyWindow()) {
        // A key window without a delegate, or whose delegate declines, does not end the search:
        // the action goes on to the application's own handling below.
        if (auto* window = list.window(*key); window && window->delegate && window->delegate->performAction(action))
            return true;
    }
    if (action == "hide:") {
        hide();
    } else if (action == "terminate:") {
        terminate();
    } else if (action == "unhideAllApplications:") {
        unhideWithoutActivation();
    } else if (action != "hideOtherApplications:") {
        return false;
    }
    return true;
}

void Application::reset() {
    delegate_ = nullptr;
    running_ = false;
    terminating_ = false;
    runHook_ = nullptr;
    stopHook_ = nullptr;
    hidden_ = false;
    hiddenWindows_.clear();
    mainMenu_.reset();
    windowsMenu_.reset();
    sentActions_.clear();
}

std::optional<std::string> Bundle::mainBundleIdentifier() { return Desktop::current().bundleIdentifier(); }

std::string Bundle::mainBundleURL() {
    const auto& desktop = Desktop::current();
    if (const auto identifier = desktop.bundleIdentifier()) {
        if (auto url = desktop.applicationURL(*identifier)) return *url;
    }
    return "/Applications/Pellucor Mosaq.app";
}

}  // namespace pellucor::platform
