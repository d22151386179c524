#pragma once

// The simulated Mac: one world of displays, running applications, the
// session, accessibility trust, hot keys held by other applications and the
// login item. Tests and the program script it; the platform calls of the
// other headers in this folder read it. Everything runs on the main thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/hot_key_service.h"
#include "platform/desktop/login_item_service.h"
#include "platform/desktop/running_application.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/session.h"
#include "platform/desktop/window_list.h"
#include "platform/geometry/geometry.h"

namespace pellucor::platform {

struct DisplayConfig {
    DisplayConfig() = default;
    DisplayConfig(DisplayID id, std::string name, Rect frame, Rect visibleFrame, bool builtIn = false)
        : id(id), name(std::move(name)), frame(frame), visibleFrame(visibleFrame), builtIn(builtIn) {}

    DisplayID id = 0;
    std::string name;
    Rect frame;
    Rect visibleFrame;
    bool builtIn = false;
    double maximumFramesPerSecond = 60;
    // How the screen's device description carries the identifier.
    enum class ScreenNumber { number, missing, text };
    ScreenNumber screenNumber = ScreenNumber::number;
    // The display's UUID bytes; none when the platform gives no UUID. Left
    // unset by `connectDisplay` callers, it is derived from the identifier.
    std::optional<std::array<std::uint8_t, 16>> uuid;
    bool hasUUID = true;
};

class Desktop {
  public:
    // The world the platform calls read; an empty one until configured.
    static Desktop& current();
    // Replaces the world with an empty one and resets the application object.
    static Desktop& reset();

    // Displays, in platform order (the first holds the menu bar). Connecting,
    // disconnecting and changing a visible frame post the screen-parameters
    // notification. A disconnected display's windows move onto the main
    // display, each where it stood from the top-left corner and inside the
    // visible frame, before the notification goes out.
    void connectDisplay(DisplayConfig display);
    void disconnectDisplay(DisplayID id);
    void setVisibleFrame(DisplayID id, Rect visibleFrame);
    void setMainDisplay(DisplayID id);
    // A screen-parameters notification with nothing changed.
    void postScreenParametersChanged();
    const std::vector<DisplayConfig>& displays() const { return displays_; }
    const DisplayConfig* display(DisplayID id) const;
    DisplayID mainDisplay() const;
    static std::array<std::uint8_t, 16> derivedUUID(DisplayID id);

    // Running applications. Launching does not activate. Activating raises
    // the application's windows above the others' and posts the
    // workspace's activation notification; terminating takes the
    // application's windows off the window list, posts its termination
    // notification and leaves no front application when it was in front.
    RunningApplicationPtr launchApplication(std::string bundleIdentifier, std::string name,
                                            ActivationPolicy policy = ActivationPolicy::regular);
    RunningApplicationPtr launchApplication(std::optional<std::string> bundleIdentifier,
                                            std::optional<std::string> name, ActivationPolicy policy, pid_t pid);
    void activate(pid_t pid);
    void terminate(pid_t pid);
    // The running copy and the window server's record of its windows take
    // the new name.
    void renameApplication(pid_t pid, std::string name);
    RunningApplicationPtr application(pid_t pid) const;
    RunningApplicationPtr applicationWithBundleIdentifier(const std::string& bundleIdentifier) const;
    RunningApplicationPtr frontmost() const { return front_; }
    std::vector<RunningApplicationPtr> runningApplications() const;
    // This process (accessory once the application says so).
    RunningApplicationPtr self();
    std::optional<std::string> bundleIdentifier() const { return bundleIdentifier_; }
    void setBundleIdentifier(std::optional<std::string> identifier) { bundleIdentifier_ = std::move(identifier); }

    // How an application answers being asked to come to the front (this
    // application's own `activate` included): it takes, refuses only a
    // request from another application, or refuses every request.
    enum class ActivationAnswer { takes, refusesFromApplication, refuses };
    void setActivationAnswer(pid_t pid, ActivationAnswer answer) { activationAnswers_[pid] = answer; }
    ActivationAnswer activationAnswer(pid_t pid) const;
    // Activation requests and hand-overs, in order ("activate 501", "yield 502",
    // "activateFrom 502", "activateWith 502").
    void recordActivation(std::string entry) { activations_.push_back(std::move(entry)); }
    const std::vector<std::string>& activations() const { return activations_; }
    // The menu bar's owner when it is not the front application; none: the front one.
    void setMenuBarOwner(RunningApplicationPtr owner) { menuBarOwner_ = std::move(owner); }
    RunningApplicationPtr menuBarOwner() const { return menuBarOwner_ ? menuBarOwner_ : front_; }
    // No application is in front any more (the front one hid).
    void resignFront();
    void setApplicationHidden(pid_t pid, bool hidden);

    // Opening an application through the workspace: records the request,
    // brings the application at that URL to the front when asked to (this
    // application for its own bundle) and answers on the main run loop, with
    // the running application or an error.
    struct ApplicationOpen {
        std::string url;
        bool activates = false;
        bool addsToRecentItems = true;
    };
    using OpenCompletion = std::function<void(RunningApplicationPtr, std::optional<std::string> error)>;
    void openApplication(ApplicationOpen request, OpenCompletion completion);
    const std::vector<ApplicationOpen>& openedApplications() const { return openedApplications_; }
    void failNextApplicationOpen(std::string message) { openFailure_ = std::move(message); }

    // The session. Locking writes the session dictionary's lock key and posts
    // the distributed lock or unlock notification; the others post their
    // workspace notifications. Each posts only on a real change.
    void setScreenLocked(bool locked);
    bool screenLocked() const;
    void setScreensAsleep(bool asleep);
    bool screensAsleep() const { return screensAsleep_; }
    void setSystemAsleep(bool asleep);
    bool systemAsleep() const { return systemAsleep_; }
    void setSessionActive(bool active);
    bool sessionActive() const { return sessionActive_; }
    void changeActiveSpace();
    // The raw session dictionary, for odd values; none means no session.
    void setSessionDictionary(std::optional<SessionDictionary> dictionary) { session_ = std::move(dictionary); }
    const std::optional<SessionDictionary>& sessionDictionary() const { return session_; }
    // Posts a notification on the distributed centre as any other process
    // could, with nothing changed in the world.
    void postDistributed(const std::string& name);

    // Accessibility trust. A change posts the distributed accessibility
    // notification.
    void setTrusted(bool trusted);
    bool trusted() const { return trusted_; }
    bool promptForTrust(bool prompt);
    int prompts() const { return prompts_; }
    // URLs the workspace was asked to open, in order. A System Settings URL
    // ("x-apple.systempreferences:…") also opens System Settings: launched
    // when it is not running, given its window when it has none on screen,
    // and brought to the front.
    bool openURL(const std::string& url);
    // System Settings and its window, as a settings URL opens them.
    static constexpr const char* systemSettingsBundleIdentifier = "com.apple.systempreferences";
    static constexpr Size systemSettingsWindowSize{715, 640};
    RunningApplicationPtr openSystemSettings();
    // Drags this application started, each with the URLs it carries (none
    // for an empty item), in order.
    void beginDrag(std::vector<std::string> urls) { drags_.push_back(std::move(urls)); }
    const std::vector<std::vector<std::string>>& drags() const { return drags_; }
    // The accessibility setting that asks applications to reduce motion.
    void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }
    bool reduceMotion() const { return reduceMotion_; }
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // Every reveal in the Finder, oldest first.
    const std::vector<std::vector<std::string>>& revealedURLs() const { return revealedURLs_; }
    void revealURLs(std::vector<std::string> urls) { revealedURLs_.push_back(std::move(urls)); }
    // Files handed to an installed application to open (a terminal given a
    // script), oldest first: the application records them and answers
    // nothing back.
    struct FileOpen {
        std::vector<std::string> files;
        std::string application;
        bool activates = true;
    };
    void openFiles(FileOpen request) { openedFiles_.push_back(std::move(request)); }
    const std::vector<FileOpen>& openedFiles() const { return openedFiles_; }
    // Installed applications, by bundle identifier: where the workspace finds
    // each one. Installing again moves it.
    void installApplication(std::string bundleIdentifier, std::string url);
    void uninstallApplication(const std::string& bundleIdentifier) { installed_.erase(bundleIdentifier); }
    std::optional<std::string> applicationURL(const std::string& bundleIdentifier) const;
    // This application's own bundle folder; none runs it outside a bundle.
    void setMainBundlePath(std::optional<std::string> path) { mainBundlePath_ = std::move(path); }
    const std::optional<std::string>& mainBundlePath() const { return mainBundlePath_; }

    // Hot keys. Another application may hold a combination (key code and
    // Carbon modifier bits); registering it then answers eventHotKeyExistsErr.
    void takeHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::string owner);
    void releaseHotKey(std::uint32_t keyCode, std::uint32_t modifiers);
    std::optional<std::string> hotKeyOwner(std::uint32_t keyCode, std::uint32_t modifiers) const;
    // Presses a combination: when this application registered it, its event
    // goes to the installed handlers. True when a handler took it.
    bool pressHotKey(std::uint32_t keyCode, std::uint32_t modifiers);
    // Delivers a hot-key event with any identity (or one whose direct object
    // cannot be read) to the handlers; the first status other than
    // eventNotHandledErr, else eventNotHandledErr.
    OSStatus deliverHotKeyEvent(std::optional<EventHotKeyID> identity);
    struct RegisteredHotKey {
        EventHotKeyRef ref;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        EventHotKeyID identity;
    };
    const std::vector<RegisteredHotKey>& registeredHotKeys() const { return hotKeys_; }
    std::size_t installedHotKeyHandlers() const { return handlers_.size(); }

    // The login item. With an autostart folder, "enabled" is an XDG autostart
    // entry there; without one it lives in memory. A forced status wins over
    // both; a failure set for the next call makes it fail and change nothing.
    void setAutostartDirectory(std::optional<std::filesystem::path> folder) { autostart_ = std::move(folder); }
    void forceLoginItemStatus(std::optional<LoginItemStatus> status) { forcedLoginStatus_ = status; }
    void failNextLoginItemCall(std::string message) { loginFailure_ = std::move(message); }
    int loginItemRegistrations() const { return loginRegistrations_; }
    // The approval road: while asked for, a registration leaves the item
    // waiting for the user's approval in System Settings instead of enabled;
    // approving it then enables it as a registration would. False when
    // nothing waited.
    void requireLoginItemApproval(bool required) { approvalRequired_ = required; }
    bool approveLoginItem();
    // How often System Settings was asked to show Login Items.
    int loginItemSettingsOpenings() const { return loginSettingsOpenings_; }

  private:
    friend LoginItemStatus loginItemStatus(const Desktop&);
    friend OSStatus installHotKeyEventHandler(HotKeyEventHandler, void*, EventHandlerRef*);
    friend OSStatus removeHotKeyEventHandler(EventHandlerRef);
    friend OSStatus registerEventHotKey(std::uint32_t, std::uint32_t, EventHotKeyID, std::uint32_t, EventHotKeyRef*);
    friend OSStatus unregisterEventHotKey(EventHotKeyRef);
    friend class LoginItemService;

    void postScreens();
    // The display holding the most of `frame`; 0 for none.
    DisplayID displayHolding(Rect frame) const;
    void gatherOntoMainDisplay(const std::vector<WindowInfo>& windows, const DisplayConfig& gone);
    void postWorkspace(const char* name, const RunningApplicationPtr& app = nullptr);
    std::optional<std::filesystem::path> autostartFile() const;
    std::optional<std::string> takeLoginFailure();
    Result<void, LoginItemError> enableLoginItem();

    std::vector<DisplayConfig> displays_;
    std::optional<DisplayID> main_;
    // Connection threads look applications up too.
    mutable std::mutex appsMutex_;
    std::vector<RunningApplicationPtr> apps_;
    RunningApplicationPtr front_;
    RunningApplicationPtr self_;
    std::optional<std::string> bundleIdentifier_ = std::string("app.ostermere.mosaq");
    pid_t nextPid_ = 501;

    std::optional<SessionDictionary> session_ = SessionDictionary{};
    bool screensAsleep_ = false;
    bool systemAsleep_ = false;
    bool sessionActive_ = true;

    bool trusted_ = false;
    bool reduceMotion_ = false;
    int prompts_ = 0;
    std::vector<std::string> openedURLs_;
    std::vector<FileOpen> openedFiles_;
    std::vector<std::vector<std::string>> revealedURLs_;
    std::map<pid_t, ActivationAnswer> activationAnswers_;
    RunningApplicationPtr menuBarOwner_;
    std::vector<std::string> activations_;
    std::vector<ApplicationOpen> openedApplications_;
    std::optional<std::string> openFailure_;
    std::vector<std::vector<std::string>> drags_;
    std::map<std::string, std::string> installed_;
    std::optional<std::string> mainBundlePath_;

    struct Handler {
        EventHandlerRef ref;
        HotKeyEventHandler proc;
        void* userData;
    };
    std::vector<Handler> handlers_;
    std::vector<RegisteredHotKey> hotKeys_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> takenHotKeys_;
    std::uint64_t nextRef_ = 1;

    std::optional<std::filesystem::path> autostart_;
    bool loginEnabledInMemory_ = false;
    std::optional<LoginItemStatus> forcedLoginStatus_;
    std::optional<std::string> loginFailure_;
    int loginRegistrations_ = 0;
    bool approvalRequired_ = false;
    bool awaitingApproval_ = false;
    int loginSettingsOpenings_ = 0;
};

}  // namespace pellucor::platform
