#pragma once

// This application on the simulated Mac: its shared object with activation
// policy and delegate, and its bundle.

#include <functional>
#include <optional>
#include <string>

#include "platform/desktop/running_application.h"

namespace pellucor::platform {

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationWillTerminate() {}
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) {
        (void)hasVisibleWindows;
        return true;
    }
};

class Application {
  public:
    static Application& shared();

    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
    ApplicationDelegate* delegate() const { return delegate_; }

    void setActivationPolicy(ActivationPolicy policy);
    ActivationPolicy activationPolicy() const;

    // Tells the delegate that launching finished, then runs the main run loop
    // until `terminate`.
    void run();
    bool isRunning() const { return running_; }
    // Tells the delegate that the application will terminate, then ends the
    // run loop (once).
    void terminate();
    bool isTerminating() const { return terminating_; }

    // The platform's reopen request (the user opened the running application
    // again); gives the delegate's answer.
    bool reopen(bool hasVisibleWindows);

    // How `run` spins the main run loop and how `terminate` ends it. The
    // default runs the foundation's main run loop.
    void setRunLoopHooks(std::function<void()> run, std::function<void()> stop);

    // Clears delegate, flags and hooks (between tests).
    void reset();

  private:
    ApplicationDelegate* delegate_ = nullptr;
    bool running_ = false;
    bool terminating_ = false;
    std::function<void()> runHook_;
    std::function<void()> stopHook_;
};

struct Bundle {
    // The main bundle's identifier; none when the world gives it none.
    static std::optional<std::string> mainBundleIdentifier();
};

}  // namespace pellucor::platform
