/*
 * Holds the simulated desktop in one replaceable Desktop object and answers the platform calls
 * from it. The changing methods update the state first and post the matching notification
 * afterwards, so observers read the new values. Screen, Workspace, RunningApplication,
 * LoginItemService and the free functions are mostly short calls that fetch Desktop::current()
 * when they run. Windows live in WindowList, which this code keeps in step when displays or
 * applications come and go. A reference or pointer into the world lasts only until reset()
 * replaces it.
 */
#include "platform/desktop/desktop.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/desktop/accessibility.h"
#include "platform/desktop/alert.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/event_tap.h"
#include "platform/desktop/local_event_monitor.h"
#include "platform/desktop/mouse.h"
#include "platform/desktop/window_list.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/uuid.h"

namespace pellucor::platform {

namespace {

// Built on first use, so code that runs during static initialisation can ask for the world too. It
// hands out the pointer itself, not the object, because reset() has to swap what it points to.
std::unique_ptr<Desktop>& worldSlot() {
    static std::unique_ptr<Desktop> world = std::make_unique<Desktop>();
    return world;
}

}  // namespace

// Escapes in two passes, which a reader undoes in the opposite order. A "$" becomes "\$" in the
// first pass and "\\$" in the second, and one backslash ends up as four. "%" is doubled because a
// single one starts a field code in an Exec line.
std::string desktopEntryExec(const std::string& program) {
    // The program is one quoted argument; then the file's own string escapes
    // apply, so a path can never end the line or add a key.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\r':
                value += "\\r";
                break;
            case '\t':
                value += "\\t";
                break;
            case '%':
                value += "%%";
                break;
            default:
                value += c;
        }
    }
    return value;
}

Desktop& Desktop::current() { return *worldSlot(); }

Desktop& Desktop::reset() {
    // The world is replaced before the other resets, so whatever they ask of Desktop::current()
    // comes from the new one.
    worldSlot() = std::make_unique<Desktop>();
    Application::shared().reset();
    EventMonitor::reset();
    EventTap::reset();
    Mouse::reset();
    LocalEventMonitor::reset();
    Alert::reset();
    return *worldSlot();
}

// ---- Displays

std::array<std::uint8_t, 16> Desktop::derivedUUID(DisplayID id) {
    // A fixed pattern per identifier, so a display keeps its UUID across
    // reconnections and runs.
    std::array<std::uint8_t, 16> bytes{};
    // The identifier only seeds the state; each round mixes it further and gives one byte, so the
    // same identifier yields the same 16 bytes.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
        bytes[i] = std::uint8_t(h >> 24);
    }
    // Sets the version 4 and variant bits of a standard UUID and keeps the rest: 0xAB in byte 6
    // becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

void Desktop::connectDisplay(DisplayConfig display) {
    // UUID bytes given by the caller are kept. With hasUUID false even given bytes are dropped, so
    // readers need only test the optional.
    if (display.hasUUID && !display.uuid) display.uuid = derivedUUID(display.id);
    if (!display.hasUUID) display.uuid.reset();
    // A display connected again under the same identifier is replaced where it stands. Its place
    // matters, as the first entry holds the menu bar and is the default main display.
    auto it = std::find_if(displays_.begin(), displays_.end(), [&](const auto& d) { return d.id == display.id; });
    if (it != displays_.end())
        *it = std::move(display);
    else
        displays_.push_back(std::move(display));
    postScreens();
}

void Desktop::disconnectDisplay(DisplayID id) {
    auto it = std::find_if(displays_.begin(), displays_.end(), [&](const auto& d) { return d.id == id; });
    if (it == displays_.end()) return;
    // A copy, because the erase below invalidates the iterator and the move still needs the old
    // visible frame.
    const DisplayConfig gone = *it;
    // Which display holds most of each window, read while the gone one is still there.
    std::vector<WindowInfo> stranded;
    for (const WindowInfo& window : WindowList::current().snapshot(true))
        if (window.level < WindowLevel::mainMenu && displayHolding(window.frame) == id) stranded.push_back(window);
    displays_.erase(it);
    // Cleared before the windows move, because gatherOntoMainDisplay() asks mainDisplay() for the
    // target, which now falls back to the first display left.
    if (main_ == id) main_.reset();
    gatherOntoMainDisplay(stranded, gone);
    postScreens();
}

// Compares the overlap areas. A window 600 high with 500 of its width on one display and 300 on
// the next gives 300000 against 180000, so the first holds it. On a tie the earlier display wins,
// and a window that overlaps none gives 0.
DisplayID Desktop::displayHolding(Rect frame) const {
    DisplayID holder = 0;
    double most = 0;
    for (const auto& d : displays_) {
        const Rect common = d.frame.intersection(frame);
        const double area = common.isNull() ? 0 : common.width() * common.height();
        if (area > most) most = area, holder = d.id;
    }
    return holder;
}

void Desktop::gatherOntoMainDisplay(const std::vector<WindowInfo>& windows, const DisplayConfig& gone) {
    const DisplayConfig* main = display(mainDisplay());
    // With no display left, or a main display that is not connected, there is nowhere to go and
    // the windows keep their frames.
    if (!main) return;
    const Rect from = gone.visibleFrame, to = main->visibleFrame;
    auto& list = WindowList::current();
    for (const WindowInfo& window : windows) {
        // Where it stood from the gone display's top-left corner, then moved in.
        Rect moved = window.frame.standardized();
        // Coordinates grow upwards, so the vertical distance is measured from the top edges. If
        // the gone visible frame ended at y 1000 and a window 300 high at 900, the gap is 100; on
        // a main frame ending at 875 the new origin is 875 - 100 - 300 = 475.
        moved.origin.x = to.minX() + (moved.minX() - from.minX());
        moved.origin.y = to.maxY() - (from.maxY() - moved.maxY()) - moved.height();
        moved = fittedInside(moved, to, window);
        // A window with a delegate is told its new frame through it; for one without, the record
        // in the list is changed directly.
        if (window.delegate)
            window.delegate->windowServerMoved(moved);
        else
            list.withWindow(window.number, [&](WindowInfo& w) { w.frame = moved; });
    }
}

void Desktop::setVisibleFrame(DisplayID id, Rect visibleFrame) {
    // An identifier that is not connected changes nothing and posts nothing.
    for (auto& d : displays_) {
        if (d.id == id) {
            d.visibleFrame = visibleFrame;
            postScreens();
            return;
        }
    }
}

void Desktop::setMainDisplay(DisplayID id) {
    // The identifier is stored without a check, so it may name a display that is connected later;
    // until then display() answers null for it.
    main_ = id;
    postScreens();
}

void Desktop::postScreenParametersChanged() { postScreens(); }

const DisplayConfig* Desktop::display(DisplayID id) const {
    for (const auto& d : displays_)
        if (d.id == id) return &d;
    return nullptr;
}

// An explicit choice comes first, then the first display in platform order, then 0 when there are
// none.
DisplayID Desktop::mainDisplay() const {
    if (main_) return *main_;
    return displays_.empty() ? 0 : displays_.front().id;
}

void Desktop::postScreens() {
    // Taken from the first display, which holds the menu bar, and not from the chosen main one. It
    // is set before delegates and observers hear of the change, so they don't work with the old
    // height.
    WindowList::current().setFlipHeight(displays_.empty() ? 0 : displays_.front().frame.maxY());
    Mouse::displaysChanged();
    // Our windows before any observer: a menu on a gone display is closed
    // by the time anyone looks.
    auto& list = WindowList::current();
    for (const WindowInfo& window : list.snapshot(true)) {
        // Looked up again: an earlier window's answer may have let this one go.
        const WindowInfo* live = list.window(window.number);
        if (WindowDelegate* delegate = live ? live->delegate : nullptr) delegate->displaysChanged();
    }
    postDesktopNotification(DesktopCentre::application, NSApplicationDidChangeScreenParametersNotification);
}

void Desktop::postWorkspace(const char* name, const RunningApplicationPtr& app) {
    postDesktopNotification(DesktopCentre::workspace, name, app);
}

// Builds the list afresh from the current displays, so a Screen kept by a caller does not follow
// later changes.
std::vector<Screen> Screen::screens() {
    std::vector<Screen> screens;
    for (const auto& d : Desktop::current().displays()) {
        Screen s;
        // The identifier may arrive as an integer, as text or not at all, so a reader of the
        // description has to cope with all three.
        switch (d.screenNumber) {
            case DisplayConfig::ScreenNumber::number:
                s.deviceDescription["NSScreenNumber"] = std::int64_t(d.id);
                break;
            case DisplayConfig::ScreenNumber::text:
                s.deviceDescription["NSScreenNumber"] = std::to_string(d.id);
                break;
            case DisplayConfig::ScreenNumber::missing:
                break;
        }
        // std::to_string writes six decimals, so a 1440 by 900 display reads "{1440.000000,
        // 900.000000}".
        s.deviceDescription["NSDeviceSize"] =
            std::string("{" + std::to_string(d.frame.width()) + ", " + std::to_string(d.frame.height()) + "}");
        s.localizedName = d.name;
        s.frame = d.frame;
        s.visibleFrame = d.visibleFrame;
        screens.push_back(std::move(s));
    }
    return screens;
}

DisplayID mainDisplayID() { return Desktop::current().mainDisplay(); }

bool displayIsBuiltin(DisplayID display) {
    const DisplayConfig* d = Desktop::current().display(display);
    return d && d->builtIn;
}

// None both for an unknown display and for a connected one that has no UUID.
std::optional<std::string> displayUUIDString(DisplayID display) {
    const DisplayConfig* d = Desktop::current().display(display);
    if (!d || !d->uuid) return std::nullopt;
    return UUID(*d->uuid).uuidString();
}

// ---- Applications

RunningApplicationPtr Desktop::launchApplication(std::string bundleIdentifier, std::string name,
                                                 ActivationPolicy policy) {
    return launchApplication(std::optional<std::string>(std::move(bundleIdentifier)),
                             std::optional<std::string>(std::move(name)), policy, 0);
}

RunningApplicationPtr Desktop::launchApplication(std::optional<std::string> bundleIdentifier,
                                                 std::optional<std::string> name, ActivationPolicy policy, pid_t pid) {
    // Zero asks for the next number, counting from 501. A pid given by the caller is used as it is
    // and does not move the counter.
    if (pid == 0) pid = nextPid_++;
    auto app = std::make_shared<RunningApplication>(pid, std::move(bundleIdentifier), std::move(name), policy);
    {
        // Held only for the insertion. The notification goes out after the lock is released, since
        // an observer that looks an application up on this thread would otherwise lock the same
        // non-recursive mutex twice.
        std::lock_guard lock(appsMutex_);
        apps_.push_back(app);
    }
    postWorkspace(NSWorkspaceDidLaunchApplicationNotification, app);
    return app;
}

RunningApplicationPtr Desktop::application(pid_t pid) const {
    std::lock_guard lock(appsMutex_);
    for (const auto& a : apps_)
        if (a->processIdentifier() == pid) return a;
    // Reads self_ directly, because self() takes the same lock. This process is therefore found
    // only once self() has created its entry.
    if (self_ && self_->processIdentifier() == pid) return self_;
    return nullptr;
}

// Searches the launched applications in launch order and leaves out self_, which is why
// openApplication() tests for its own bundle separately.
RunningApplicationPtr Desktop::applicationWithBundleIdentifier(const std::string& bundleIdentifier) const {
    std::lock_guard lock(appsMutex_);
    for (const auto& a : apps_)
        if (a->bundleIdentifier() == bundleIdentifier) return a;
    return nullptr;
}

// Returns a copy, so callers can walk it without the lock while applications launch or quit.
std::vector<RunningApplicationPtr> Desktop::runningApplications() const {
    std::lock_guard lock(appsMutex_);
    std::vector<RunningApplicationPtr> all = apps_;
    if (self_) all.push_back(self_);
    return all;
}

void Desktop::activate(pid_t pid) {
    RunningApplicationPtr app = application(pid);
    // An unknown pid or the application already in front changes nothing and posts nothing. This
    // also stops an observer that activates the same application again from looping.
    if (!app || app == front_) return;
    // Set before the windows are raised and the notification is posted, so frontmost() already
    // names the new application for observers.
    front_ = app;
    // The front application's windows lie above every other application's,
    // its palettes back with them.
    WindowList::current().setActiveApplication(pid);
    WindowList::current().raiseWindowsOf(pid);
    postWorkspace(NSWorkspaceDidActivateApplicationNotification, app);
    // Coming to the front is this application becoming active.
    if (app == self_) postDesktopNotification(DesktopCentre::application, NSApplicationDidBecomeActiveNotification);
}

// Passes 0 as the pid of no application, and posts no notification of its own.
void Desktop::resignFront() {
    front_.reset();
    WindowList::current().setActiveApplication(0);
}

void Desktop::renameApplication(pid_t pid, std::string name) {
    RunningApplicationPtr app = application(pid);
    if (!app) return;
    // The name is passed without a move, because the loop below still writes it into the window
    // records.
    app->rename(name);
    auto& list = WindowList::current();
    for (const WindowInfo& window : list.snapshot(true))
        if (window.ownerPID == pid) list.withWindow(window.number, [&](WindowInfo& w) { w.ownerName = name; });
}

void Desktop::terminate(pid_t pid) {
    RunningApplicationPtr app;
    {
        std::lock_guard lock(appsMutex_);
        auto it =
            std::find_if(apps_.begin(), apps_.end(), [&](const auto& a) { return a->processIdentifier() == pid; });
        // Only launched applications are in this list; the entry in self_ is not touched here.
        if (it == apps_.end()) return;
        // Keeps the application alive past the erase, as it is still marked, compared with the
        // front one and handed to observers.
        app = *it;
        apps_.erase(it);
    }
    app->markTerminated();
    if (front_ == app) resignFront();
    // Its windows go with it, before anyone hears it quit.
    auto& windows = WindowList::current();
    for (const WindowInfo& window : windows.snapshot(true))
        if (window.ownerPID == pid && !window.delegate) windows.remove(window.number);
    postWorkspace(NSWorkspaceDidTerminateApplicationNotification, app);
}

RunningApplicationPtr Desktop::self() {
    std::lock_guard lock(appsMutex_);
    // Created on the first call with the bundle identifier of that moment. A later
    // setBundleIdentifier() does not change the entry, so the identifier has to be set before
    // anything asks for self().
    if (!self_)
        self_ = std::make_shared<RunningApplication>(::getpid(), bundleIdentifier_, std::string("Pellucor Mosaq"),
                                                     ActivationPolicy::regular);
    return self_;
}

RunningApplicationPtr RunningApplication::current() { return Desktop::current().self(); }

Desktop::ActivationAnswer Desktop::activationAnswer(pid_t pid) const {
    auto it = activationAnswers_.find(pid);
    // An application without a scripted answer accepts activation.
    return it == activationAnswers_.end() ? ActivationAnswer::takes : it->second;
}

void Desktop::setApplicationHidden(pid_t pid, bool hidden) {
    if (auto app = application(pid)) app->hidden_ = hidden;
    // Hiding the front application leaves none in front. Showing it again only clears the flag and
    // does not bring it forward.
    if (hidden && front_ && front_->processIdentifier() == pid) resignFront();
}

bool RunningApplication::activateWithOptions(unsigned options) {
    auto& desktop = Desktop::current();
    // Recorded before the answer is looked up, so refused requests appear too. Options are added
    // only when non-zero: "activateWith 502" for 0, "activateWith 502 2" for 2.
    desktop.recordActivation("activateWith " + std::to_string(pid_) + (options ? " " + std::to_string(options) : ""));
    // Only a full refusal counts here; refusesFromApplication still lets this call through, while
    // activateFromApplication() turns it down.
    if (isTerminated() || desktop.activationAnswer(pid_) == Desktop::ActivationAnswer::refuses) return false;
    hidden_ = false;
    desktop.activate(pid_);
    return true;
}

bool RunningApplication::activateFromApplication(const std::shared_ptr<RunningApplication>& from, unsigned options) {
    auto& desktop = Desktop::current();
    desktop.recordActivation("activateFrom " + std::to_string(pid_) + (options ? " " + std::to_string(options) : ""));
    (void)from;
    if (isTerminated() || desktop.activationAnswer(pid_) != Desktop::ActivationAnswer::takes) return false;
    // Cleared before the activation, so observers of it see an application that is no longer
    // hidden.
    hidden_ = false;
    desktop.activate(pid_);
    return true;
}

void Desktop::openApplication(ApplicationOpen request, OpenCompletion completion) {
    openedApplications_.push_back(request);
    // Takes the scripted failure out, so it affects one request only. The request has been
    // recorded by then, whether it succeeds or not.
    std::optional<std::string> error = std::exchange(openFailure_, std::nullopt);
    RunningApplicationPtr opened;
    if (!error) {
        if (request.url == Bundle::mainBundleURL()) {
            opened = self();
        } else {
            // The table runs from identifier to URL, so it is searched by value. An application
            // that is installed but not running is not launched here: the lookup finds nothing and
            // the request ends in an error.
            for (const auto& [identifier, url] : installed_) {
                if (url == request.url) opened = applicationWithBundleIdentifier(identifier);
            }
        }
        if (!opened) error = "no application at " + request.url;
    }
    if (opened && request.activates) activate(opened->processIdentifier());
    if (!completion) return;
    // Queued and not called directly, so the caller has returned to the main loop before it hears
    // the answer. Exactly one of the two arguments is set.
    RunLoop::main().async([completion = std::move(completion), opened, error] { completion(opened, error); });
}

void Workspace::openApplication(const std::string& url, OpenConfiguration configuration,
                                std::function<void(RunningApplicationPtr, std::optional<std::string>)> completion) {
    Desktop::current().openApplication({url, configuration.activates, configuration.addsToRecentItems},
                                       std::move(completion));
}

RunningApplicationPtr Workspace::frontmostApplication() const { return Desktop::current().frontmost(); }

RunningApplicationPtr Workspace::menuBarOwningApplication() const { return Desktop::current().menuBarOwner(); }

std::vector<RunningApplicationPtr> Workspace::runningApplications() const {
    return Desktop::current().runningApplications();
}

bool Workspace::openURL(const std::string& url) { return Desktop::current().openURL(url); }

bool Workspace::accessibilityDisplayShouldReduceMotion() const { return Desktop::current().reduceMotion(); }

void Workspace::activateFileViewerSelectingURLs(const std::vector<std::string>& urls) {
    Desktop::current().revealURLs(urls);
}

void Workspace::openURLs(const std::vector<std::string>& files, const std::string& applicationURL,
                         OpenConfiguration configuration) {
    Desktop::current().openFiles({files, applicationURL, configuration.activates});
}

std::optional<std::string> Workspace::urlForApplication(const std::string& bundleIdentifier) const {
    return Desktop::current().applicationURL(bundleIdentifier);
}

Workspace& Workspace::shared() {
    static Workspace workspace;
    return workspace;
}

// ---- Session

bool Desktop::screenLocked() const {
    // Read as the window server's readers do: a Boolean, or a non-zero integer.
    if (!session_) return false;
    auto it = session_->find(kSessionScreenIsLockedKey);
    if (it == session_->end()) return false;
    if (const bool* b = it->second.asBool()) return *b;
    // An integer 2 counts as locked and 0 as unlocked. A value of another type falls through to
    // unlocked.
    if (const std::int64_t* i = it->second.asInteger()) return *i != 0;
    return false;
}

void Desktop::setScreenLocked(bool locked) {
    // Compares with the value as screenLocked() reads it, so a dictionary that already holds
    // integer 1 is locked and nothing is posted.
    if (locked == screenLocked()) return;
    // Reached without a session only when locking, since no session reads as unlocked. The
    // dictionary has to exist before the key is written.
    if (!session_) session_ = SessionDictionary{};
    if (locked)
        (*session_)[kSessionScreenIsLockedKey] = true;
    else
        session_->erase(kSessionScreenIsLockedKey);
    postDistributed(locked ? kScreenIsLockedNotification : kScreenIsUnlockedNotification);
}

void Desktop::setScreensAsleep(bool asleep) {
    if (asleep == screensAsleep_) return;
    screensAsleep_ = asleep;
    postWorkspace(asleep ? NSWorkspaceScreensDidSleepNotification : NSWorkspaceScreensDidWakeNotification);
}

void Desktop::setSystemAsleep(bool asleep) {
    if (asleep == systemAsleep_) return;
    systemAsleep_ = asleep;
    // The flag is already set when the will-sleep notification goes out, so observers find
    // systemAsleep() true.
    postWorkspace(asleep ? NSWorkspaceWillSleepNotification : NSWorkspaceDidWakeNotification);
}

void Desktop::setSessionActive(bool active) {
    if (active == sessionActive_) return;
    sessionActive_ = active;
    postWorkspace(active ? NSWorkspaceSessionDidBecomeActiveNotification
                         : NSWorkspaceSessionDidResignActiveNotification);
}

void Desktop::changeActiveSpace() { postWorkspace(NSWorkspaceActiveSpaceDidChangeNotification); }

void Desktop::postDistributed(const std::string& name) {
    postDesktopNotification(DesktopCentre::distributed, name.c_str());
}

std::optional<SessionDictionary> copyCurrentSessionDictionary() { return Desktop::current().sessionDictionary(); }

// ---- Accessibility

void Desktop::setTrusted(bool trusted) {
    if (trusted == trusted_) return;
    trusted_ = trusted;
    postDistributed(kAccessibilityApiNotification);
}

bool Desktop::promptForTrust(bool prompt) {
    // Counts only the prompts that would be shown: none when trust is already given. The answer is
    // the present trust, with no waiting for the user.
    if (prompt && !trusted_) ++prompts_;
    return trusted_;
}

void Desktop::installApplication(std::string bundleIdentifier, std::string url) {
    installed_[std::move(bundleIdentifier)] = std::move(url);
}

std::optional<std::string> Desktop::applicationURL(const std::string& bundleIdentifier) const {
    auto found = installed_.find(bundleIdentifier);
    if (found == installed_.end()) return std::nullopt;
    return found->second;
}

bool Desktop::openURL(const std::string& url) {
    // A URL has a scheme: letters, digits, "+", "-" or "." before the first colon.
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // "mailto:a" passes; "/tmp/a:b" fails at the slash and "1a:b" at the leading digit. A refused
    // string is not recorded.
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    openedURLs_.push_back(url);
    if (url.starts_with("x-apple.systempreferences:")) openSystemSettings();
    return true;
}

RunningApplicationPtr Desktop::openSystemSettings() {
    RunningApplicationPtr app = applicationWithBundleIdentifier(systemSettingsBundleIdentifier);
    if (!app) app = launchApplication(systemSettingsBundleIdentifier, "System Settings");
    WindowList& list = WindowList::current();
    // A window is made only when the application has none, and before the activation below, so
    // that raising its windows includes the new one.
    if (list.windowsOf(app->processIdentifier()).empty()) {
        // Centred on the screen with the menu bar, as the application opens
        // it, and no larger than that screen's room.
        Rect visible = displays_.empty() ? Rect(0, 0, 1440, 875) : displays_.front().visibleFrame;
        Size size = systemSettingsWindowSize;
        WindowInfo window;
        window.ownerPID = app->processIdentifier();
        window.ownerName = app->localizedName().value_or("System Settings");
        window.title = "Privacy & Security";
        window.onScreen = true;
        window.minimumSize = Size{480, 400};
        // With no display the room is 1440 by 875, so the centred origin is 720 - 357.5 = 362.5
        // and 437.5 - 320 = 117.5, rounded to 363 and 118. The window is passed along with its
        // minimum size already set.
        window.frame = fittedInside(Rect(std::round(visible.midX() - size.width / 2),
                                         std::round(visible.midY() - size.height / 2), size.width, size.height),
                                    visible, window);
        list.add(window);
    }
    activate(app->processIdentifier());
    return app;
}

// These three checks share one flag, so accessibility, posting and listening are granted or
// withdrawn together.
bool accessibilityIsProcessTrusted() { return Desktop::current().trusted(); }
bool preflightPostEventAccess() { return Desktop::current().trusted(); }
bool preflightListenEventAccess() { return Desktop::current().trusted(); }

bool accessibilityIsProcessTrustedWithPrompt(bool prompt) { return Desktop::current().promptForTrust(prompt); }

// ---- Hot keys

void Desktop::takeHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::string owner) {
    takenHotKeys_[{keyCode, modifiers}] = std::move(owner);
}

void Desktop::releaseHotKey(std::uint32_t keyCode, std::uint32_t modifiers) {
    takenHotKeys_.erase({keyCode, modifiers});
}

std::optional<std::string> Desktop::hotKeyOwner(std::uint32_t keyCode, std::uint32_t modifiers) const {
    auto it = takenHotKeys_.find({keyCode, modifiers});
    if (it == takenHotKeys_.end()) return std::nullopt;
    return it->second;
}

bool Desktop::pressHotKey(std::uint32_t keyCode, std::uint32_t modifiers) {
    for (const auto& k : hotKeys_) {
        // The modifiers must match exactly; extra bits make it another combination. At most one
        // entry can match, since registerEventHotKey() refuses duplicates.
        if (k.keyCode == keyCode && k.modifiers == modifiers) return deliverHotKeyEvent(k.identity) == noErr;
    }
    return false;
}

OSStatus Desktop::deliverHotKeyEvent(std::optional<EventHotKeyID> identity) {
    HotKeyEvent event{identity};
    // The most recently installed handler sees the event first.
    auto handlers = handlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        // The event lives on this stack frame, so the pointer is good only during the call. An
        // error status also ends the search; only eventNotHandledErr passes the event on.
        OSStatus status = it->proc(&event, it->userData);
        if (status != eventNotHandledErr) return status;
    }
    return eventNotHandledErr;
}

OSStatus installHotKeyEventHandler(HotKeyEventHandler handler, void* userData, EventHandlerRef* outRef) {
    if (!handler) return paramErr;
    Desktop& world = Desktop::current();
    // Handlers and hot keys draw from the same counter, so their references do not coincide within
    // one world.
    EventHandlerRef ref = world.nextRef_++;
    world.handlers_.push_back({ref, handler, userData});
    if (outRef) *outRef = ref;
    return noErr;
}

OSStatus removeHotKeyEventHandler(EventHandlerRef ref) {
    auto& handlers = Desktop::current().handlers_;
    auto it = std::find_if(handlers.begin(), handlers.end(), [&](const auto& h) { return h.ref == ref; });
    if (it == handlers.end()) return paramErr;
    handlers.erase(it);
    return noErr;
}

OSStatus registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, EventHotKeyID identity,
                             std::uint32_t options, EventHotKeyRef* outRef) {
    (void)options;
    Desktop& world = Desktop::current();
    // Combinations held by other applications and this application's own registrations are kept
    // apart, and either one blocks the new registration with the same status.
    if (world.hotKeyOwner(keyCode, modifiers)) return eventHotKeyExistsErr;
    for (const auto& k : world.hotKeys_)
        if (k.keyCode == keyCode && k.modifiers == modifiers) return eventHotKeyExistsErr;
    EventHotKeyRef ref = world.nextRef_++;
    world.hotKeys_.push_back({ref, keyCode, modifiers, identity});
    if (outRef) *outRef = ref;
    return noErr;
}

OSStatus unregisterEventHotKey(EventHotKeyRef ref) {
    auto& keys = Desktop::current().hotKeys_;
    auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.ref == ref; });
    // A reference that is unknown or already released gives paramErr and changes nothing.
    if (it == keys.end()) return paramErr;
    keys.erase(it);
    return noErr;
}

// ---- Login item

std::optional<std::filesystem::path> Desktop::autostartFile() const {
    // No folder means the login item is kept in memory; the callers choose between file and flag
    // by this answer.
    if (!autostart_) return std::nullopt;
    return *autostart_ / (bundleIdentifier_.value_or("app.ostermere.mosaq") + ".desktop");
}

std::optional<std::string> Desktop::takeLoginFailure() {
    std::optional<std::string> failure = std::move(loginFailure_);
    // Moving from an optional leaves it engaged, so without this reset the failure would be
    // reported again on the next call.
    loginFailure_.reset();
    return failure;
}

LoginItemStatus LoginItemService::status() const {
    const Desktop& world = Desktop::current();
    // The order decides: a forced status hides everything, a pending approval hides the file, and
    // the memory flag counts only without an autostart folder.
    if (world.forcedLoginStatus_) return *world.forcedLoginStatus_;
    if (world.awaitingApproval_) return LoginItemStatus::requiresApproval;
    if (auto file = world.autostartFile()) {
        std::error_code ec;
        // Asks the disk each time, so an entry deleted by hand shows at once. An error while
        // looking reads as not registered.
        return std::filesystem::exists(*file, ec) ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
    }
    return world.loginEnabledInMemory_ ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

Result<void, LoginItemError> Desktop::enableLoginItem() {
    if (auto file = autostartFile()) {
        std::error_code ec;
        // The result is not examined here, because a folder that could not be made shows up as a
        // failed write below.
        std::filesystem::create_directories(file->parent_path(), ec);
        std::error_code exeError;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", exeError);
        std::ofstream out(*file, std::ios::trunc);
        out << "[Desktop Entry]\nType=Application\nName=Pellucor Mosaq\nExec="
            << desktopEntryExec(exeError ? std::string("mosaq") : exe.string()) << "\nX-GNOME-Autostart-enabled=true\n";
        // Closed before the check, because buffered text may reach the disk only now and a failure
        // then shows in the stream state.
        out.close();
        if (!out) return fail(LoginItemError{"could not write " + file->string()});
    }
    loginEnabledInMemory_ = true;
    return {};
}

bool Desktop::approveLoginItem() {
    if (!awaitingApproval_) return false;
    // A failed write leaves the approval pending, so it can be tried again.
    if (!enableLoginItem()) return false;
    awaitingApproval_ = false;
    return true;
}

Result<void, LoginItemError> LoginItemService::registerItem() {
    Desktop& world = Desktop::current();
    if (auto failure = world.takeLoginFailure()) return fail(LoginItemError{*failure});
    // An item that is already enabled needs no new approval and has its entry written again.
    // Otherwise the request only waits, and no file is written until approveLoginItem().
    if (world.approvalRequired_ && status() != LoginItemStatus::enabled) {
        world.awaitingApproval_ = true;
    } else if (auto enabled = world.enableLoginItem(); !enabled) {
        return enabled;
    }
    // Counts registrations that were accepted, including those left waiting for approval; the
    // failures above return first.
    ++world.loginRegistrations_;
    return {};
}

Result<void, LoginItemError> LoginItemService::unregisterItem() {
    Desktop& world = Desktop::current();
    if (auto failure = world.takeLoginFailure()) return fail(LoginItemError{*failure});
    if (auto file = world.autostartFile()) {
        std::error_code ec;
        // A missing entry is not an error, so unregistering twice succeeds. A real failure returns
        // before the flags below are cleared, which leaves a pending approval in place.
        std::filesystem::remove(*file, ec);
        if (ec) return fail(LoginItemError{"could not remove " + file->string() + ": " + ec.message()});
    }
    world.loginEnabledInMemory_ = false;
    world.awaitingApproval_ = false;
    return {};
}

void LoginItemService::openSystemSettingsLoginItems() const {
    Desktop& world = Desktop::current();
    ++world.loginSettingsOpenings_;
    // Goes through openURL(), so the request takes the same path as other settings links, besides
    // being counted here.
    world.openURL(loginItemsSettingsURL);
}

}  // namespace pellucor::platform
