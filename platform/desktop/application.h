#pragma once

// This application on the simulated Mac: its shared object with activation
// policy and delegate, and its bundle.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/running_application.h"

namespace pellucor::platform {

class Menu;
struct DesktopEvent;

// On the default notification centre, before the application hides.
inline constexpr const char* NSApplicationWillHideNotification = "NSApplicationWillHideNotification";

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

    // Active: this application is the front one. `activate` brings it to the
    // front unless the desktop has it refuse activation.
    bool isActive() const;
    void activate();
    // Lets `application` take activation from this one (recorded).
    void yieldActivationToApplication(const RunningApplicationPtr& application);

    // Hiding tells the default centre's will-hide observers first, then
    // orders out this application's windows that can hide; unhiding orders
    // them in again, without activating.
    bool isHidden() const { return hidden_; }
    void hide();
    void unhideWithoutActivation();

    // The main menu shown in the menu bar while this application is in
    // front; none for an accessory application.
    const std::shared_ptr<Menu>& mainMenu() const { return mainMenu_; }
    void setMainMenu(std::shared_ptr<Menu> menu) { mainMenu_ = std::move(menu); }
    const std::shared_ptr<Menu>& windowsMenu() const { return windowsMenu_; }
    void setWindowsMenu(std::shared_ptr<Menu> menu) { windowsMenu_ = std::move(menu); }
    // A key press for the main menu's key equivalents; false when no menu took it.
    bool sendKeyEquivalent(const DesktopEvent& event);

    // Sends a menu action to the first responder: the key window's, else the
    // application's own ("hide:", "terminate:", "unhideAllApplications:",
    // "hideOtherApplications:"). False when nobody handled it.
    bool sendAction(const std::string& action);
    const std::vector<std::string>& sentActions() const { return sentActions_; }

    // Clears delegate, flags and hooks (between tests).
    void reset();

  private:
    ApplicationDelegate* delegate_ = nullptr;
    bool running_ = false;
    bool terminating_ = false;
    std::function<void()> runHook_;
    std::function<void()> stopHook_;
    bool hidden_ = false;
    std::vector<std::uint32_t> hiddenWindows_;
    std::shared_ptr<Menu> mainMenu_;
    std::shared_ptr<Menu> windowsMenu_;
    std::vector<std::string> sentActions_;
};

struct Bundle {
    // The main bundle's identifier; none when the world gives it none.
    static std::optional<std::string> mainBundleIdentifier();
    // Where the main bundle lies: where the desktop installed it, else the
    // Applications folder.
    static std::string mainBundleURL();
};

}  // namespace pellucor::platform
