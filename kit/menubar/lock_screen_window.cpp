/*
 * Finds the window server's functions by name, builds a raised space from them and moves a panel
 * into it when it is shown on a locked screen. The functions and the space are kept in one static
 * state that all windows share, and each is created when first needed. Showing and hiding reach
 * the space through that state, while each window remembers for itself whether its panel was
 * moved. Lock notices and requests for interaction both end in `followLock`, which decides whether
 * the panel takes the mouse.
 */
#include "kit/menubar/lock_screen_window.h"

#include "kit/dev/activity/screen_lock.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

namespace {

struct Loaded {
    std::function<std::unique_ptr<platform::PrivateLibrary>()> open;
    // The outer optional is empty until loading has been tried, the inner one when it was tried
    // and failed. A failed load is thus remembered and not repeated.
    std::optional<std::optional<SkyLightFunctions>> functions;
    std::shared_ptr<LockScreenSpace> space;
};

Loaded& loaded() {
    static Loaded state;
    return state;
}

template <typename Function>
bool lookUp(const platform::PrivateLibrary& library, const char* name, Function& function) {
    void* address = library.symbol(name);
    function = reinterpret_cast<Function>(address);
    return address != nullptr;
}

platform::PropertyArray numbers(std::int64_t value) { return {platform::PropertyValue(value)}; }

}  // namespace

std::optional<SkyLightFunctions> SkyLightFunctions::load(const platform::PrivateLibrary& library) {
    // All or nothing: the first missing symbol ends the chain, and the partly filled struct is
    // never returned.
    SkyLightFunctions f{};
    if (lookUp(library, "SLSMainConnectionID", f.mainConnectionID) &&
        lookUp(library, "SLSSpaceCreate", f.spaceCreate) &&
        lookUp(library, "SLSSpaceSetAbsoluteLevel", f.setAbsoluteLevel) &&
        lookUp(library, "SLSShowSpaces", f.showSpaces) &&
        lookUp(library, "SLSSpaceAddWindowsAndRemoveFromSpaces", f.addWindowsAndRemoveFromSpaces) &&
        lookUp(library, "SLSRemoveWindowsFromSpaces", f.removeWindowsFromSpaces))
        return f;
    return std::nullopt;
}

const std::optional<SkyLightFunctions>& SkyLightFunctions::shared() {
    auto& state = loaded();
    if (!state.functions) {
        auto library = state.open ? state.open() : platform::PrivateLibrary::open(libraryPath);
        state.functions = library ? load(*library) : std::nullopt;
    }
    return *state.functions;
}

void SkyLightFunctions::useLibraryForTesting(std::function<std::unique_ptr<platform::PrivateLibrary>()> open) {
    loaded() = Loaded{std::move(open), std::nullopt, nullptr};
}

std::shared_ptr<LockScreenSpace> LockScreenSpace::make(const SkyLightFunctions& functions) {
    const std::int32_t connection = functions.mainConnectionID();
    const std::int32_t space = functions.spaceCreate(connection, 1, 0);
    // A space the window server did not make, raise or show cannot hold the window.
    if (space == 0) return nullptr;
    if (functions.setAbsoluteLevel(connection, space, absoluteLevel) != 0) return nullptr;
    const platform::PropertyArray spaces = numbers(space);
    if (functions.showSpaces(connection, &spaces) != 0) return nullptr;
    return std::shared_ptr<LockScreenSpace>(new LockScreenSpace(functions, connection, space));
}

std::shared_ptr<LockScreenSpace> LockScreenSpace::shared(bool make) {
    auto& state = loaded();
    // With `make` false this answers just what already exists. A refused space leaves the pointer
    // null, so a later call with `make` true tries again, unlike a failed load of the functions.
    if (!state.space && make) {
        if (const auto& functions = SkyLightFunctions::shared()) state.space = LockScreenSpace::make(*functions);
    }
    return state.space;
}

bool LockScreenSpace::add(platform::WindowNumber window) const {
    const platform::PropertyArray windows = numbers(window);
    return functions_.addWindowsAndRemoveFromSpaces(connection_, space_, &windows, 7) == 0;
}

void LockScreenSpace::remove(platform::WindowNumber window) const {
    const platform::PropertyArray windows = numbers(window), spaces = numbers(space_);
    functions_.removeWindowsFromSpaces(connection_, &windows, &spaces);
}

LockScreenPanel::LockScreenPanel(Rect frame) : Panel(frame, platform::render::WindowStyle::nonactivatingPanel) {
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    setHasShadow(false);
    setHidesOnDeactivate(false);
    setIgnoresMouseEvents(true);
}

LockScreenWindow::LockScreenWindow(platform::ui::View content, Rect frame)
    : panel_(std::make_unique<LockScreenPanel>(frame)) {
    panel_->setLevel(level());
    panel_->setContentView(std::move(content), false);
    // The callback holds a raw `this`. If a notice still arrives after the window is gone, the
    // weak pointer has expired and `this` is not touched.
    std::weak_ptr<bool> alive = alive_;
    // One callback serves both notices because `followLock` reads the lock state itself instead of
    // relying on the notice's name.
    for (const char* name : {platform::kScreenIsLockedNotification, platform::kScreenIsUnlockedNotification})
        lockObservers_.push_back(
            platform::distributedNotificationCenter().addObserver(name, std::nullopt, [this, alive](const auto&) {
                if (alive.lock()) followLock();
            }));
}

LockScreenWindow::~LockScreenWindow() {
    for (const auto& token : lockObservers_)
        platform::distributedNotificationCenter().removeObserver(token);
}

bool LockScreenWindow::show(Rect frame, bool allowWithoutSpace) {
    std::shared_ptr<LockScreenSpace> space;
    // A space is asked for only while locked. On an unlocked screen `space` stays null, so without
    // `allowWithoutSpace` the call returns before it touches the panel.
    if (ScreenLock::isLocked()) space = LockScreenSpace::shared(true);
    if (!space && !allowWithoutSpace) return false;
    // Set before the panel comes to the front, so it never appears with a mouse setting from an
    // earlier lock state.
    followLock();
    panel_->setFrame(frame);
    panel_->orderFrontRegardless();
    // Only a move the window server confirmed puts the panel on the lock screen.
    if (space && !isOnLockScreen_) isOnLockScreen_ = space->add(panel_->windowNumber());
    return isOnLockScreen_;
}

void LockScreenWindow::hide() {
    if (isOnLockScreen_) {
        if (auto space = LockScreenSpace::shared(true)) space->remove(panel_->windowNumber());
    }
    // Cleared even if no space was found, so the next `show` on a locked screen adds the panel
    // anew.
    isOnLockScreen_ = false;
    panel_->orderOut();
}

void LockScreenWindow::setInteractive(bool interactive) {
    // The wish is stored apart from the panel's own setting, so a request made while locked is
    // still there when the unlock notice arrives.
    wantsInteractive_ = interactive;
    followLock();
}

void LockScreenWindow::followLock() {
    // Interactive only while unlocked: the lock turns it click-through, the unlock back.
    panel_->setIgnoresMouseEvents(!wantsInteractive_ || ScreenLock::isLocked());
}

}  // namespace pellucor
