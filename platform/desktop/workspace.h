#pragma once

// The workspace of the simulated Mac: running applications, the front-most
// one, URLs opened, and the names of the notifications the desktop posts.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/running_application.h"

namespace pellucor::platform {

// On the workspace's notification centre.
inline constexpr const char* NSWorkspaceDidActivateApplicationNotification =
    "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* NSWorkspaceDidTerminateApplicationNotification =
    "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* NSWorkspaceDidLaunchApplicationNotification =
    "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* NSWorkspaceScreensDidSleepNotification = "NSWorkspaceScreensDidSleepNotification";
inline constexpr const char* NSWorkspaceScreensDidWakeNotification = "NSWorkspaceScreensDidWakeNotification";
inline constexpr const char* NSWorkspaceWillSleepNotification = "NSWorkspaceWillSleepNotification";
inline constexpr const char* NSWorkspaceDidWakeNotification = "NSWorkspaceDidWakeNotification";
inline constexpr const char* NSWorkspaceSessionDidResignActiveNotification =
    "NSWorkspaceSessionDidResignActiveNotification";
inline constexpr const char* NSWorkspaceSessionDidBecomeActiveNotification =
    "NSWorkspaceSessionDidBecomeActiveNotification";
inline constexpr const char* NSWorkspaceActiveSpaceDidChangeNotification =
    "NSWorkspaceActiveSpaceDidChangeNotification";
// User-information key of the application notifications: a RunningApplicationPtr.
inline constexpr const char* NSWorkspaceApplicationKey = "NSWorkspaceApplicationKey";

// On the application's default notification centre.
inline constexpr const char* NSApplicationDidChangeScreenParametersNotification =
    "NSApplicationDidChangeScreenParametersNotification";
inline constexpr const char* NSApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";

// On the distributed notification centre.
inline constexpr const char* kScreenIsLockedNotification = "com.apple.screenIsLocked";
inline constexpr const char* kScreenIsUnlockedNotification = "com.apple.screenIsUnlocked";
inline constexpr const char* kAccessibilityApiNotification = "com.apple.accessibility.api";

class Workspace {
  public:
    static Workspace& shared();

    RunningApplicationPtr frontmostApplication() const;
    // The application whose menus the menu bar shows (normally the front one).
    RunningApplicationPtr menuBarOwningApplication() const;
    std::vector<RunningApplicationPtr> runningApplications() const;
    // The URL of the installed application with that bundle identifier.
    std::optional<std::string> urlForApplication(const std::string& bundleIdentifier) const;
    // Opens a URL; false when the text is not a URL.
    bool openURL(const std::string& url);
    // Shows the files in the Finder, selected; the desktop keeps the request.
    void activateFileViewerSelectingURLs(const std::vector<std::string>& urls);

    struct OpenConfiguration {
        bool activates = true;
        bool addsToRecentItems = true;
    };
    // Asks the application at `applicationURL` to open the files; what it
    // does with them is not reported back.
    void openURLs(const std::vector<std::string>& files, const std::string& applicationURL,
                  OpenConfiguration configuration);
    // Opens (or brings forward) the application at `url`; the completion
    // runs later, with the application or an error.
    void openApplication(const std::string& url, OpenConfiguration configuration,
                         std::function<void(RunningApplicationPtr, std::optional<std::string> error)> completion);
    // The user's reduce-motion accessibility setting.
    bool accessibilityDisplayShouldReduceMotion() const;
};

}  // namespace pellucor::platform
