#pragma once

// Why the application runs (opened by the user, started at login, or
// relaunched by a copy of itself a moment ago) and which window that opens
// first. Answered once per launch.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/raw_value_enum.h"
#include "platform/desktop/apple_event.h"
#include "platform/foundation/date.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

// One record of the system's login-record database, its text fields as
// stored (fixed-size, zero-padded).
struct LoginRecord {
    static constexpr int userProcess = 7;
    int type = 0;
    std::string line;
    std::string user;
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0;
};

enum class LaunchReasonCase : std::uint8_t { opened, login, relaunch };

class LaunchReason : public RawValueEnum<LaunchReason, LaunchReasonCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum LaunchReasonCase;
    static constexpr auto rawValues =
        rawValueTable<LaunchReasonCase>({{opened, "opened"}, {login, "login"}, {relaunch, "relaunch"}});

    static constexpr std::string_view relaunchMarkKey = "pellucor.launch.relaunchMarkedAt";
    static constexpr double relaunchValidity = 120;
    static constexpr double consoleLoginValidity = 90;
    // A mark may lie this far in the future and still count.
    static constexpr double futureMarkAllowance = 5;

    // Reads and removes the mark (whatever it held), then applies `resolve`
    // to it, the current Apple event and the latest console login.
    static LaunchReason detect(bool loginItemEnabled, platform::UserDefaults& defaults, platform::Date now);
    static LaunchReason resolve(bool loginEvent, std::optional<platform::Date> mark, bool loginItemEnabled,
                                std::optional<platform::Date> consoleLogin, platform::Date now);
    static bool isLoginItemLaunch(const std::optional<platform::AppleEventDescriptor>& event);

    // When the current user last logged in at the console, from the source
    // (the system's login records unless replaced).
    static std::optional<platform::Date> latestConsoleLogin();
    static std::optional<platform::Date> latestConsoleLogin(const std::vector<LoginRecord>& records,
                                                            std::string_view userName);
    // Tests hand in their own records and user; none puts the system back.
    using LoginRecordSource = std::function<std::vector<LoginRecord>()>;
    static void setLoginRecordSource(LoginRecordSource source, std::optional<std::string> userName = std::nullopt);

    // Does not synchronise: a caller about to start another process does.
    static void markRelaunch(platform::UserDefaults& defaults, platform::Date date);
    // The launch argument `-key value` read as a flag: yes, true or 1 in any
    // case; a number by its value; anything else false.
    static bool argumentFlag(std::string_view key);
};

enum class LaunchWindowCase : std::uint8_t { nothing, welcome, settings };

class LaunchWindow : public RawValueEnum<LaunchWindow, LaunchWindowCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum LaunchWindowCase;
    static constexpr auto rawValues =
        rawValueTable<LaunchWindowCase>({{nothing, "nothing"}, {welcome, "welcome"}, {settings, "settings"}});

    static LaunchWindow choose(bool welcomeFinished, bool wantsWindow, LaunchReason reason);
    bool opensWindow() const { return value() != nothing; }
};

}  // namespace pellucor
