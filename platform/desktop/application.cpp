#include "platform/desktop/application.h"

#include "platform/desktop/desktop.h"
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

void Application::reset() {
    delegate_ = nullptr;
    running_ = false;
    terminating_ = false;
    runHook_ = nullptr;
    stopHook_ = nullptr;
}

std::optional<std::string> Bundle::mainBundleIdentifier() { return Desktop::current().bundleIdentifier(); }

}  // namespace pellucor::platform
