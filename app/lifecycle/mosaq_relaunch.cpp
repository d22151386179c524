/*
 * Restarts the program when Accessibility is granted while it runs, and hands over from the old
 * copy to the new. accessibilityChanged feeds a watch; on its decision scheduleRelaunch stores a
 * flag and the user's place in the defaults, and relaunchNow later starts a copy that is told this
 * process's identifier. Success ends this copy, while failure takes the stored keys back and has
 * the event tap remade. The new copy waits in waitForPreviousCopy for the old one to end, and
 * takePendingWelcomeStep and restoreSettingsPlace consume the stored place. The delayed steps run
 * on the main run loop.
 */
#include "app/lifecycle/mosaq_relaunch.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/core/settings_window_opener.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "kit/lifecycle/system_settings_guide.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/application.h"
#include "platform/desktop/process_lookup.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/process.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

namespace {

// The instance has to be owned by a shared_ptr, because the delayed closures use weak_from_this,
// which yields an empty pointer for an object without such an owner.
std::shared_ptr<MosaqRelaunch>& sharedSlot() {
    static std::shared_ptr<MosaqRelaunch> relaunch;
    return relaunch;
}

const platform::Logger& accessLog() {
    static const platform::Logger logger("app.ostermere.mosaq", "access");
    return logger;
}

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

void synchronizeDefaults() { platform::appSynchronize(platform::UserDefaults::standardDomain); }

std::string yesNo(bool value) { return value ? "true" : "false"; }

// The format must take exactly one double. Output longer than 63 characters is cut off.
std::string formatted(const char* format, double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

double uptime() { return platform::RunLoop::main().clock().uptime(); }

}  // namespace

// The launch arguments are read once, here. The default launcher ignores its second argument, the
// wish to come to the front that relaunchNow passes.
MosaqRelaunch::MosaqRelaunch()
    : relaunchedFrom_(readRelaunchedFrom(platform::UserDefaults::launchArguments(), ::getpid())),
      launcher_([](const std::vector<std::string>& arguments, bool) { return launchThisProgram(arguments); }) {}

std::shared_ptr<MosaqRelaunch> MosaqRelaunch::sharedPointer() {
    auto& slot = sharedSlot();
    if (!slot) slot.reset(new MosaqRelaunch());
    return slot;
}

MosaqRelaunch& MosaqRelaunch::shared() { return *sharedPointer(); }

// Drops only the slot's reference. Once no one else holds the instance, closures already queued
// find their weak pointers expired and do nothing; the next call to sharedPointer builds a new
// instance.
void MosaqRelaunch::resetShared() { sharedSlot().reset(); }

// Accepts the identifier as text, integer or real. Text must be a whole decimal number: "812" and
// "+812" give 812, while an empty text and "12x" give none.
std::optional<std::int32_t> MosaqRelaunch::readRelaunchedFrom(const platform::PropertyDictionary& arguments,
                                                              pid_t ownPid) {
    auto found = arguments.find(std::string(argumentKey));
    if (found == arguments.end()) return std::nullopt;
    std::optional<std::int64_t> number;
    if (const std::string* text = found->second.asString()) {
        std::string_view digits = *text;
        bool negative = false;
        // from_chars reads a minus sign but no plus, so one sign is taken off here and a second is
        // turned down below. Otherwise "--5" would be read as -5, negated and come out as 5.
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        std::int32_t parsed = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (digits.empty() || digits.front() == '+' || digits.front() == '-' || error != std::errc() ||
            end != digits.data() + digits.size())
            return std::nullopt;
        number = negative ? -static_cast<std::int64_t>(parsed) : parsed;
    } else if (const std::int64_t* integer = found->second.asInteger()) {
        number = *integer;
    } else if (const double* real = found->second.asReal()) {
        number = static_cast<std::int64_t>(*real);
    }
    // This process's own number is turned down too, as the copy would otherwise wait for itself
    // until the limit ran out.
    if (!number || *number <= 0 || *number > INT32_MAX || *number == ownPid) return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

// Each event is kept in events_, where the oldest are dropped beyond eventLimit. The error
// argument matters only when unified is set, since it just chooses the level in the system log.
void MosaqRelaunch::logEvent(const std::string& text, bool unified, bool error) {
    events_.push_back(MosaqStubEngine::timeOfDay() + " " + text);
    while (events_.size() > eventLimit)
        events_.pop_front();
    MosaqController& controller = MosaqController::shared();
    // The engine is reached only once the controller has started; earlier events don't appear in
    // its log.
    if (controller.isStarted()) controller.engine().appendLog("access: " + text);
    if (!unified) return;
    if (error)
        accessLog().error(text);
    else
        accessLog().notice(text);
}

// A process number can be reused after the old copy has ended. Comparing bundle identifiers keeps
// the launch from waiting for an unrelated program that now has it.
bool MosaqRelaunch::previousCopyRuns() const {
    if (!relaunchedFrom_ || !platform::ProcessLookup::isAlive(*relaunchedFrom_)) return false;
    return platform::ProcessLookup::bundleIdentifier(*relaunchedFrom_) == platform::Bundle::mainBundleIdentifier();
}

// The continuation can run before this method returns, as it does when no earlier copy runs, so
// callers must have finished their own setup before calling.
void MosaqRelaunch::waitForPreviousCopy(LaunchReason reason, std::function<void(LaunchReason)> continuation) {
    if (!previousCopyRuns()) {
        continuation(reason);
        return;
    }
    logEvent("waiting for the copy before (" + std::to_string(*relaunchedFrom_) + ") to quit");
    isWaiting_ = true;
    pollPreviousCopy(*relaunchedFrom_, uptime(), std::move(continuation), reason);
}

void MosaqRelaunch::pollPreviousCopy(pid_t pid, double started, std::function<void(LaunchReason)> continuation,
                                     LaunchReason reason) {
    // started is handed on unchanged from poll to poll, so this is the whole wait and not the time
    // since the last poll.
    const double elapsed = uptime() - started;
    if (!platform::ProcessLookup::isAlive(pid) || elapsed >= waitLimit) {
        // The state is settled before the continuation runs, so that code finds isWaiting_ already
        // false. startWatch later adds waited_ to its launch line.
        waited_ = elapsed;
        isWaiting_ = false;
        logEvent(formatted("the copy before quit after %.2f s", elapsed) +
                 (elapsed >= waitLimit ? " (or didn't: gave up waiting)" : ""));
        continuation(reason);
        return;
    }
    // The weak pointer lets the instance go away during the wait. Polling then stops, and the
    // continuation isn't called.
    std::weak_ptr<MosaqRelaunch> weak = weak_from_this();
    platform::RunLoop::main().after(pollInterval, [weak, pid, started, continuation, reason] {
        if (auto self = weak.lock()) self->pollPreviousCopy(pid, started, continuation, reason);
    });
}

std::string MosaqRelaunch::permissionSummary() {
    return "ax " + yesNo(platform::accessibilityIsProcessTrusted()) + " post " +
           yesNo(platform::preflightPostEventAccess()) + " listen " + yesNo(platform::preflightListenEventAccess());
}

void MosaqRelaunch::accessibilityChanged(bool trusted) {
    // The first report gives the state at launch and sets up the watch, so it never causes a
    // relaunch itself. Only later reports are put to the watch for a decision.
    if (!watch_) {
        startWatch(trusted);
        return;
    }
    AccessGrantWatch::Decision decision = watch_->observe(trusted);
    // keepReason_ forbids a relaunch. The watch is told that the relaunch failed, so it doesn't go
    // on expecting one, and the tap is remade in this copy instead.
    if (decision == AccessGrantWatch::Decision::relaunch && keepReason_) {
        watch_->relaunchFailed();
        decision = AccessGrantWatch::Decision::remakeTap;
    }
    switch (decision) {
        case AccessGrantWatch::Decision::none:
            break;
        case AccessGrantWatch::Decision::relaunch:
            scheduleRelaunch();
            break;
        case AccessGrantWatch::Decision::remakeTap: {
            // Names the reason this copy stays: keepReason_ comes first, then having been started
            // by a relaunch for a grant, and what remains is a failed relaunch.
            const std::string why = keepReason_            ? *keepReason_
                                    : watch_->flagAtLaunch ? "a relaunch for a grant started it"
                                                           : "its relaunch failed";
            logEvent("Accessibility on (" + permissionSummary() + ") in a copy that won't relaunch (" + why +
                         "): its tap is made again",
                     true);
            remakeTapSoon();
            break;
        }
    }
}

void MosaqRelaunch::startWatch(bool trusted) {
    // The flag is read before it is cleared, because the watch has to know whether a relaunch for
    // a grant started this copy.
    const bool flag = defaults().boolean(forAccessKey).value_or(false);
    watch_.emplace(trusted, flag);
    // With access still off the flag stays stored; it is used up only by a launch that finds
    // access on.
    const bool cleared = flag && trusted;
    if (cleared) defaults().remove(forAccessKey);
    std::string line = "launch: Accessibility " + std::string(trusted ? "on" : "off") + " (" + permissionSummary() +
                       "), flag " + yesNo(flag) + (cleared ? " cleared" : "");
    if (relaunchedFrom_) line += ", relaunched from " + std::to_string(*relaunchedFrom_);
    if (waited_) line += formatted(" after waiting %.2f s", *waited_);
    logEvent(line, true);
}

std::optional<std::string> MosaqRelaunch::settingsPlace() {
    auto place = SettingsWindowOpener::shared().currentPlace();
    return place ? std::optional<std::string>(place->text()) : std::nullopt;
}

void MosaqRelaunch::scheduleRelaunch() {
    const std::optional<MosaqWelcomeStep> step = MosaqWelcome::shared().stepForRelaunch();
    const std::optional<std::string> place = settingsPlace();
    // What the new copy needs is stored before the timer is set. A step or place that doesn't
    // apply is removed, so an older one can't be picked up by mistake.
    defaults().set(forAccessKey, platform::PropertyValue(true));
    if (step)
        defaults().set(welcomeStepKey, platform::PropertyValue(std::string(step->markerName())));
    else
        defaults().remove(welcomeStepKey);
    if (place)
        defaults().set(settingsKey, platform::PropertyValue(*place));
    else
        defaults().remove(settingsKey);
    // The new copy is a separate process, so the keys have to be written out of this one.
    synchronizeDefaults();
    isPending_.set(true);
    lastFailure_.reset();
    const double delay = step ? delayWithWelcome : delayWithoutWelcome;
    logEvent("Accessibility on after launch (" + permissionSummary() + "): relaunching in " + formatted("%.1f", delay) +
                 " s; welcome " + (step ? std::string(step->markerName()) : "-") + ", settings " + place.value_or("-") +
                 ", flag set",
             true);
    // Without a welcome step the guide announces the restart. If the relaunch fails while no
    // welcome is showing, relaunchFailed hides it again.
    if (!step) {
        SystemSettingsGuide& guide = SystemSettingsGuide::shared();
        const char* title = "Pellucor Mosaq is on";
        const char* detail = "Restarting once, so macOS finishes allowing it";
        guide.show(MosaqWelcome::appName, title, detail, title, detail);
        guide.markGranted();
    }
    std::weak_ptr<MosaqRelaunch> weak = weak_from_this();
    platform::RunLoop::main().after(delay, [weak] {
        if (auto self = weak.lock()) self->relaunchNow("Accessibility switched on");
    });
}

platform::Result<std::int32_t, std::string> MosaqRelaunch::launchThisProgram(const std::vector<std::string>& arguments,
                                                                             platform::ProcessStream standardInput) {
    std::error_code error;
    // On Linux this link leads to the running executable, so the result depends on neither the
    // working directory nor the way the program was started.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return platform::Failure<std::string>{"cannot find this program: " + error.message()};
    platform::ProcessOptions options;
    options.executable = program.string();
    // By convention the first argument is the program itself; the caller's arguments follow it.
    options.arguments = {program.string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.grouping = platform::ProcessOptions::Grouping::session;
    options.standardInput = standardInput;
    auto child = platform::ChildProcess::spawn(options);
    if (!child) return platform::Failure<std::string>{child.error().message};
    return static_cast<std::int32_t>(child->pid());
}

void MosaqRelaunch::relaunchNow(const std::string& reason) {
    // Process 812 passes the key with a leading dash followed by "812", which the new copy reads
    // back through readRelaunchedFrom.
    const std::vector<std::string> arguments = {"-" + std::string(argumentKey), std::to_string(::getpid())};
    // Coming to the front is asked for only when a welcome step or a Settings place is stored,
    // that is, when there is a window to reopen.
    const bool activates = defaults().string(welcomeStepKey) || defaults().string(settingsKey);
    std::error_code error;
    // This lookup serves the log line alone. If it fails the line shows "?", and the launcher is
    // still tried.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    logEvent(relaunchingLine(reason, error ? std::string("?") : program.string(), arguments), true);
    // The mark has to be stored before the launch, since the new copy may read the defaults as
    // soon as it starts. relaunchFailed removes it again.
    LaunchReason::markRelaunch(defaults(), platform::Date::now());
    synchronizeDefaults();
    auto launched = launcher_(arguments, activates);
    // The answer comes back on the main queue, as the workspace's would.
    std::weak_ptr<MosaqRelaunch> weak = weak_from_this();
    // Exactly one of failure and pid is set. Both are copied into the closure because launched is
    // gone by the time it runs.
    std::optional<std::string> failure = launched ? std::nullopt : std::optional(launched.error());
    std::optional<std::int32_t> pid = launched ? std::optional(*launched) : std::nullopt;
    platform::RunLoop::main().async([weak, failure, pid] {
        auto self = weak.lock();
        if (!self) return;
        if (failure)
            self->relaunchFailed(*failure);
        else
            self->newCopyOpened(pid);
    });
}

// Escaping keeps a line break in a path or argument from splitting the log entry.
std::string MosaqRelaunch::relaunchingLine(const std::string& reason, const std::string& program,
                                           const std::vector<std::string>& arguments) {
    std::string line = "relaunching (" + reason + "): " + platform::escapedForOneLine(program);
    for (const std::string& argument : arguments)
        line += " " + platform::escapedForOneLine(argument);
    return line;
}

void MosaqRelaunch::newCopyOpened(std::optional<std::int32_t> pid) {
    // Quitting is what ends the new copy's wait, as it polls until this process is gone.
    logEvent("the new copy (" + (pid ? std::to_string(*pid) : std::string("?")) + ") is open: quitting");
    platform::Application::shared().terminate();
}

void MosaqRelaunch::relaunchFailed(const std::string& description) {
    logEvent("relaunch failed: " + description + "; this copy stays and makes its tap again", true, true);
    lastFailure_ = description;
    // The watch is empty if a relaunch was tried before the first accessibility report.
    if (watch_) watch_->relaunchFailed();
    // Takes back what scheduleRelaunch and relaunchNow stored. A key left behind would make a
    // later ordinary launch act as if it followed a relaunch.
    for (std::string_view key : {forAccessKey, welcomeStepKey, settingsKey, LaunchReason::relaunchMarkKey})
        defaults().remove(key);
    synchronizeDefaults();
    isPending_.set(false);
    MosaqWelcome& welcome = MosaqWelcome::shared();
    if (welcome.isShowing())
        welcome.relaunchFailed();
    else
        SystemSettingsGuide::shared().hide();
    remakeTapSoon();
}

// The closure captures nothing, so it runs even if this object is gone by then. Whether the
// controller has started is checked when the delay ends, not when it begins.
void MosaqRelaunch::remakeTapSoon() {
    platform::RunLoop::main().after(remakeTapDelay, [] {
        MosaqController& controller = MosaqController::shared();
        if (controller.isStarted()) controller.engine().remakeEventTap();
    });
}

void MosaqRelaunch::restoreSettingsPlace() {
    const std::optional<std::string> text = defaults().string(settingsKey);
    if (!text) return;
    // Removed before the text is interpreted, so a place is reopened at most once and text that
    // names no place isn't tried again at the next launch.
    defaults().remove(settingsKey);
    const auto place = MosaqSettingsPlace::fromText(*text);
    if (!place) return;
    logEvent("Settings opens again at " + *text);
    SettingsWindowOpener::shared().show(place);
}

// Taking the step also removes it, so a second call returns none unless another relaunch has
// stored one since.
std::optional<MosaqWelcomeStep> MosaqRelaunch::takePendingWelcomeStep() {
    const std::optional<std::string> text = defaults().string(welcomeStepKey);
    if (!text) return std::nullopt;
    defaults().remove(welcomeStepKey);
    logEvent("the welcome opens again at " + *text);
    return MosaqWelcomeStep::fromMarker(*text);
}

}  // namespace pellucor
