#pragma once

// The login item of the main application. On Linux "enabled" is an XDG
// autostart entry when the world names an autostart folder.

#include <string>

#include "platform/foundation/result.h"

namespace pellucor::platform {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

struct LoginItemError {
    std::string message;
};

// The Exec value of an autostart entry that runs `program` with no arguments.
std::string desktopEntryExec(const std::string& program);

class LoginItemService {
  public:
    static LoginItemService mainApp() { return {}; }

    LoginItemStatus status() const;
    Result<void, LoginItemError> registerItem();
    Result<void, LoginItemError> unregisterItem();
    // Asks System Settings to show its Login Items list; nothing is reported.
    void openSystemSettingsLoginItems() const;

    static constexpr const char* loginItemsSettingsURL =
        "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
};

}  // namespace pellucor::platform
