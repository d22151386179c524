#pragma once

// Why the program was launched, and which window that opens. A stand-in: the
// simulated desktop says the reason (`simulate`), opened by the user unless
// told otherwise.

#include <optional>

#include "platform/foundation/date.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

enum class LaunchReason { opened, login, relaunch };
enum class LaunchWindow { nothing, welcome, settings };

struct LaunchReasons {
    static LaunchReason atLaunch(bool loginItemEnabled, platform::UserDefaults& defaults, platform::Date now);
    static LaunchWindow window(bool welcomeFinished, LaunchReason reason);
    // What the next `atLaunch` answers (a login launch only counts while the
    // login item is enabled).
    static void simulate(std::optional<LaunchReason> reason);
};

const char* launchReasonName(LaunchReason reason);

}  // namespace pellucor
