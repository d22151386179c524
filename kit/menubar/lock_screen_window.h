#pragma once

// A click-through panel that can stay visible above the lock screen: while
// the screen is locked it is moved into a window-server space raised above
// the lock screen. The window server's calls for that come from a private
// library opened at run time; where it is missing (always, on the simulated
// desktop) the window can still be shown as an ordinary shielding-level
// panel when the caller allows it. Main thread only.
//
// The panel takes the mouse only when made interactive and never while the
// screen is locked: the lock turns it click-through and a request made then
// waits for the unlock, so nobody at a locked machine can operate the
// application through it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop/private_library.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/property_value.h"
#include "platform/render/window.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SkyLightFunctions {
    using ConnectionID = std::int32_t;
    using SpaceID = std::int32_t;
    using Status = std::int32_t;
    // Arrays are property arrays of integers: window numbers, space ids.
    using Array = const platform::PropertyArray*;

    ConnectionID (*mainConnectionID)();
    SpaceID (*spaceCreate)(ConnectionID, std::int32_t, std::int32_t);
    Status (*setAbsoluteLevel)(ConnectionID, SpaceID, std::int32_t);
    Status (*showSpaces)(ConnectionID, Array);
    Status (*addWindowsAndRemoveFromSpaces)(ConnectionID, SpaceID, Array, std::uint32_t);
    Status (*removeWindowsFromSpaces)(ConnectionID, Array, Array);

    static constexpr const char* libraryPath =
        "/System/Library/PrivateFrameworks/SkyLight.framework/Versions/A/SkyLight";

    // None when any symbol is missing.
    static std::optional<SkyLightFunctions> load(const platform::PrivateLibrary& library);
    // Loaded once, on first use, from the platform's library.
    static const std::optional<SkyLightFunctions>& shared();
    // Tests: a library of their own in place of the platform's (none puts
    // the platform's back); forgets the loaded functions and the space.
    static void useLibraryForTesting(std::function<std::unique_ptr<platform::PrivateLibrary>()> open);
};

class LockScreenSpace {
  public:
    static constexpr std::int32_t absoluteLevel = 400;

    // None when the window server refused the space.
    static std::shared_ptr<LockScreenSpace> make(const SkyLightFunctions& functions);
    // The process's one space, made on first need when the functions exist;
    // kept until the process ends.
    static std::shared_ptr<LockScreenSpace> shared(bool make);

    bool add(platform::WindowNumber window) const;
    void remove(platform::WindowNumber window) const;
    std::int32_t space() const { return space_; }

  private:
    LockScreenSpace(SkyLightFunctions functions, std::int32_t connection, std::int32_t space)
        : functions_(functions), connection_(connection), space_(space) {}
    SkyLightFunctions functions_;
    std::int32_t connection_;
    std::int32_t space_;
};

// Never key, never main; the window server may show it without a login.
class LockScreenPanel : public platform::render::Panel {
  public:
    explicit LockScreenPanel(Rect frame);
    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const { return false; }
    bool isMovable = false;
    bool releasedWhenClosed = false;
    bool acceptsMouseMovedEvents = true;
    bool canBecomeVisibleWithoutLogin = true;
    unsigned collectionBehavior = 1 | 16 | 64 | 256;
    int animationBehavior = 2;  // none
};

class LockScreenWindow {
  public:
    static bool isAvailable() { return SkyLightFunctions::shared().has_value(); }
    static int level() { return platform::WindowLevel::shielding + 1; }

    LockScreenWindow(platform::ui::View content, Rect frame);
    ~LockScreenWindow();
    LockScreenWindow(const LockScreenWindow&) = delete;
    LockScreenWindow& operator=(const LockScreenWindow&) = delete;

    // Answers whether the panel is on the lock-screen space; with
    // `allowWithoutSpace`, shows it even where there is none.
    bool show(Rect frame, bool allowWithoutSpace);
    void hide();

    bool isInteractive() const { return !panel_->ignoresMouseEvents(); }
    // While the screen is locked, making it interactive waits for the unlock.
    void setInteractive(bool interactive);
    bool isOnLockScreen() const { return isOnLockScreen_; }
    LockScreenPanel& panel() { return *panel_; }

  private:
    // Takes the mouse exactly when interactive was asked for and the screen is unlocked.
    void followLock();

    std::unique_ptr<LockScreenPanel> panel_;
    bool isOnLockScreen_ = false;
    bool wantsInteractive_ = false;
    std::vector<platform::DistributedNotificationCenter::Token> lockObservers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellucor
