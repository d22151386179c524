/*
 * Answers why the program started and which window follows from that. The reason comes from a
 * simulated value kept for the whole process, with opened as the fallback.
 */
#include "app/core/launch_reason.h"

#include "app/core/service_calls.h"

namespace pellucor {

namespace {
std::optional<LaunchReason>& simulated() {
    static std::optional<LaunchReason> reason;
    return reason;
}
}  // namespace

const char* launchReasonName(LaunchReason reason) {
    switch (reason) {
        case LaunchReason::opened:
            return "opened";
        case LaunchReason::login:
            return "login";
        case LaunchReason::relaunch:
            return "relaunch";
    }
    return "opened";
}

// The value is not used up by reading it: it holds until replaced, and nullopt brings back the
// fallback.
void LaunchReasons::simulate(std::optional<LaunchReason> reason) { simulated() = reason; }

LaunchReason LaunchReasons::atLaunch(bool loginItemEnabled, platform::UserDefaults&, platform::Date) {
    LaunchReason reason = simulated().value_or(LaunchReason::opened);
    // Without an enabled login item a login launch counts as opened, and so does show a window.
    if (reason == LaunchReason::login && !loginItemEnabled) reason = LaunchReason::opened;
    ServiceCalls::record(std::string("launch reason ") + launchReasonName(reason));
    return reason;
}

LaunchWindow LaunchReasons::window(bool welcomeFinished, LaunchReason reason) {
    if (reason != LaunchReason::opened) return LaunchWindow::nothing;
    return welcomeFinished ? LaunchWindow::settings : LaunchWindow::welcome;
}

}  // namespace pellucor
