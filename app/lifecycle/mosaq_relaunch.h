#pragma once

// The relaunch after the Accessibility grant: a copy granted access while it
// runs starts itself again once, leaving markers of the welcome step and the
// settings place that were open; the new copy waits for the old one to quit
// and reopens them. A copy that must not relaunch remakes its event tap
// instead. Keeps a short event log of all this.

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lifecycle/mosaq_welcome_step.h"
#include "kit/lifecycle/launch_reason.h"
#include "layout/access_grant_watch.h"
#include "platform/foundation/process.h"
#include "platform/foundation/published.h"
#include "platform/foundation/result.h"

namespace pellucor {

class MosaqRelaunch : public std::enable_shared_from_this<MosaqRelaunch> {
  public:
    static constexpr double pollInterval = 0.05;
    static constexpr double waitLimit = 10;
    static constexpr double delayWithWelcome = 1.0;
    static constexpr double delayWithoutWelcome = 2.2;
    static constexpr double remakeTapDelay = 1.0;
    static constexpr std::size_t eventLimit = 60;
    static constexpr std::string_view argumentKey = "mosaqRelaunchedFrom";
    static constexpr std::string_view forAccessKey = "mosaq.relaunch.forAccess";
    static constexpr std::string_view welcomeStepKey = "mosaq.relaunch.welcomeStep";
    static constexpr std::string_view settingsKey = "mosaq.relaunch.settings";

    // Starts the new copy with these arguments (the program's name not
    // included); answers its process identifier or the error's description.
    using Launcher = std::function<platform::Result<std::int32_t, std::string>(
        const std::vector<std::string>& arguments, bool activates)>;

    static MosaqRelaunch& shared();
    static std::shared_ptr<MosaqRelaunch> sharedPointer();
    // A fresh shared instance, reading the launch arguments again; work the
    // old one scheduled does nothing.
    static void resetShared();

    // The launch argument as a process identifier: text in base 10 (one sign
    // allowed) or a number, above 0 and not ours.
    static std::optional<std::int32_t> readRelaunchedFrom(const platform::PropertyDictionary& arguments, pid_t ownPid);

    void waitForPreviousCopy(LaunchReason reason, std::function<void(LaunchReason)> continuation);
    void accessibilityChanged(bool trusted);
    void restoreSettingsPlace();
    std::optional<MosaqWelcomeStep> takePendingWelcomeStep();
    // Writes the markers and relaunches after the delay; also what the
    // script's `relaunch` asks for.
    void scheduleRelaunch();

    bool isPending() const { return isPending_.value(); }
    platform::Published<bool>& pendingPublisher() { return isPending_; }
    const std::optional<AccessGrantWatch>& watch() const { return watch_; }
    std::optional<std::int32_t> relaunchedFrom() const { return relaunchedFrom_; }
    std::optional<double> waited() const { return waited_; }
    bool isWaiting() const { return isWaiting_; }
    const std::deque<std::string>& events() const { return events_; }
    // Why the latest relaunch did not start; none once another is scheduled.
    const std::optional<std::string>& lastFailure() const { return lastFailure_; }
    // The log line of a relaunch: the program's path escaped, so a path
    // with a line break cannot make a line of its own.
    static std::string relaunchingLine(const std::string& reason, const std::string& program,
                                       const std::vector<std::string>& arguments);

    // A grant then only remakes the tap, logged with `why`: for a copy whose
    // state cannot follow it into a new one (a script's simulated world).
    // `scheduleRelaunch` still relaunches.
    void keepThisCopyOnGrant(std::string why) { keepReason_ = std::move(why); }

    // The default starts this program again in a session of its own.
    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    // This program again (/proc/self/exe) with the arguments, leading a
    // session of its own, its standard input the one given.
    static platform::Result<std::int32_t, std::string> launchThisProgram(
        const std::vector<std::string>& arguments,
        platform::ProcessStream standardInput = platform::ProcessStream::null());

  private:
    MosaqRelaunch();
    bool previousCopyRuns() const;
    void pollPreviousCopy(pid_t pid, double started, std::function<void(LaunchReason)> continuation,
                          LaunchReason reason);
    void startWatch(bool trusted);
    static std::string permissionSummary();
    static std::optional<std::string> settingsPlace();
    void relaunchNow(const std::string& reason);
    void newCopyOpened(std::optional<std::int32_t> pid);
    void relaunchFailed(const std::string& description);
    void remakeTapSoon();
    void logEvent(const std::string& text, bool unified = false, bool error = false);

    platform::Published<bool> isPending_{false};
    std::optional<AccessGrantWatch> watch_;
    std::optional<std::int32_t> relaunchedFrom_;
    std::optional<double> waited_;
    bool isWaiting_ = false;
    std::deque<std::string> events_;
    Launcher launcher_;
    std::optional<std::string> keepReason_;
    std::optional<std::string> lastFailure_;
};

}  // namespace pellucor
