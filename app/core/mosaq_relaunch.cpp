/*
 * Holds a launch back until the copy that relaunched it has quit, and reopens the settings place
 * left in the defaults. The process id must be set before waitForPreviousCopy, which decides by
 * it. If no such copy runs, the continuation is called before that method returns; otherwise a
 * timer on the main run loop calls it later.
 */
#include "app/core/mosaq_relaunch.h"

#include <string>

#include "app/core/service_calls.h"
#include "app/core/settings_window_opener.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

MosaqRelaunch& MosaqRelaunch::shared() {
    static MosaqRelaunch relaunch;
    return relaunch;
}

void MosaqRelaunch::reset() {
    poll_.invalidate();
    *this = MosaqRelaunch();
}

void MosaqRelaunch::readLaunchArguments() {
    auto args = platform::UserDefaults::launchArguments();
    auto it = args.find("-mosaqRelaunchedFrom");
    if (it == args.end()) it = args.find("mosaqRelaunchedFrom");
    if (it == args.end() || !it->second.asString()) return;
    try {
        std::size_t used = 0;
        long long pid = std::stoll(*it->second.asString(), &used);
        // The whole text must be a number: "812x" uses three of four characters and is ignored.
        // Text that is no number, or too large, throws and leaves the id unset.
        if (used == it->second.asString()->size() && pid > 0 && pid <= INT32_MAX)
            relaunchedFrom_ = static_cast<std::int32_t>(pid);
    } catch (...) {
    }
}

bool MosaqRelaunch::previousCopyRuns() const {
    if (!relaunchedFrom_) return false;
    auto app = platform::Desktop::current().application(*relaunchedFrom_);
    // The system can give a process id to another application later, so the bundle identifier has
    // to match too.
    return app && !app->isTerminated() && app->bundleIdentifier() == platform::Bundle::mainBundleIdentifier();
}

void MosaqRelaunch::waitForPreviousCopy(LaunchReason reason, std::function<void(LaunchReason)> continuation) {
    if (!previousCopyRuns()) {
        continuation(reason);
        return;
    }
    ServiceCalls::record("waiting for the copy before (" + std::to_string(*relaunchedFrom_) + ") to quit");
    isWaiting_ = true;
    platform::RunLoop& loop = platform::RunLoop::main();
    const double started = loop.clock().uptime();
    poll_ = loop.every(pollInterval, 0, [this, reason, continuation, started, &loop] {
        double waited = loop.clock().uptime() - started;
        // The small tolerance lets a wait that rounding leaves just short of the limit count as
        // full.
        if (previousCopyRuns() && waited < waitLimit - 1e-9) return;
        // Stops the timer before the continuation, so that it runs only once.
        poll_.invalidate();
        isWaiting_ = false;
        ServiceCalls::record("waited " + std::to_string(static_cast<int>(waited * 1000 + 0.5)) + " ms");
        continuation(reason);
    });
}

void MosaqRelaunch::accessibilityChanged(bool trusted) {
    ++accessibilityCalls_;
    lastTrust_ = trusted;
}

void MosaqRelaunch::restoreSettingsPlace() {
    auto& defaults = platform::UserDefaults::standard();
    auto place = defaults.string("mosaq.relaunch.settings");
    if (!defaults.object("mosaq.relaunch.settings")) return;
    // Removed before showing, even when the value is not text, so a place is used for one launch
    // only.
    defaults.remove("mosaq.relaunch.settings");
    if (place && !place->empty()) SettingsWindowOpener::shared().show(*place);
}

}  // namespace pellucor
