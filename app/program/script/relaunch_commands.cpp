// The commands of the relaunch after the grant, the welcome flow and the
// settings window's place.

#include <string>

#include "app/lifecycle/mosaq_relaunch.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "app/program/script/relaunch_commands.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_duration.h"
#include "app/program/script/script_session.h"
#include "platform/desktop/application.h"

namespace pellucor {

namespace {

// A single static behind a reference: the linger command writes it and relaunchLinger reads it at
// the program's end, when the script's session need not exist any more.
double& linger() {
    static double seconds = 0;
    return seconds;
}

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// Drops the time of day in front of an event line.
std::string withoutTime(const std::string& line) {
    // Cuts at the first space only, so "10:15:02 new copy started" becomes "new copy started", and
    // a line without a space is kept whole.
    const auto space = line.find(' ');
    return space == std::string::npos ? line : line.substr(space + 1);
}

// As a grant would: the markers, then the new copy after the delay.
Outcome relaunchNow(ScriptSession& session, const Arguments&) {
    MosaqRelaunch& relaunch = MosaqRelaunch::shared();
    // Checked first, so that one relaunch cannot be scheduled on top of another.
    if (relaunch.isPending()) return platform::Failure<std::string>{"a relaunch is already under way"};
    relaunch.scheduleRelaunch();
    // The relaunch waits on the program's clock, which stands still until it is advanced; draining
    // then runs the work that is left in the queue.
    session.loop().advance(MosaqRelaunch::delayWithoutWelcome);
    session.loop().drain();
    // A recorded failure is reported ahead of the pending test, because it says more than that
    // nothing happened.
    if (const auto& failed = relaunch.lastFailure())
        return platform::Failure<std::string>{"the relaunch failed: " + *failed};
    // Still pending is fine once the session has quit, since this copy is then on its way out.
    if (relaunch.isPending() && !session.hasQuit())
        return platform::Failure<std::string>{"the relaunch did not happen"};
    return {};
}

Outcome relaunchLog(ScriptSession& session, const Arguments&) {
    for (const std::string& line : MosaqRelaunch::shared().events())
        session.print("relaunch: " + withoutTime(line));
    return {};
}

Outcome relaunchLingering(ScriptSession& session, const Arguments& arguments) {
    const std::optional<double> seconds = parseDuration(arguments[0]);
    // The limit is 10 seconds because the linger is spent in real time, not on the program's
    // clock.
    if (!seconds || *seconds > 10) return ScriptCommand::wrongUsage();
    // Stored before the relaunch starts, as the relaunch may end this session. The value stays set
    // even if the relaunch then fails.
    linger() = *seconds;
    return relaunchNow(session, arguments);
}

constexpr ScriptSubcommand relaunchActions[] = {
    {"", "", ArgumentCount::none, relaunchNow},
    {"log", "", ArgumentCount::none, relaunchLog},
    {"linger", "SECONDS", ArgumentCount::exactly(1), relaunchLingering},
};

// The flow's step, where its window stands (bottom-left origin, as clicks
// take it), whether it is minimised and how the application shows.
Outcome printWelcome(ScriptSession& session, const Arguments&) {
    // The flow and its window are asked separately, so the output shows when they disagree, such
    // as a closed flow with its window still up. A frame at 100,200 sized 480 by 360 prints as
    // "window 100,200 480×360".
    MosaqWelcome& flow = MosaqWelcome::shared();
    session.print(flow.isShowing() ? "welcome: " + std::string(flow.step().markerName()) : "welcome: closed");
    std::string window = "  window closed";
    if (const HouseWelcomeWindow* shown = MosaqWelcomeWindowController::shared().window()) {
        const Rect frame = shown->frame();
        window = "  window " + std::to_string(std::lround(frame.minX())) + "," +
                 std::to_string(std::lround(frame.minY())) + " " + std::to_string(std::lround(frame.width())) +
                 "\u00D7" + std::to_string(std::lround(frame.height()));
        // Minimised, it keeps its frame but is off the screen.
        if (shown->isMiniaturized()) window += ", minimised";
    }
    // Any policy other than regular is printed as accessory.
    const bool regular = platform::Application::shared().activationPolicy() == platform::ActivationPolicy::regular;
    session.print(window + (regular ? ", regular" : ", accessory"));
    return {};
}

// The flow begins before the window is shown, so the window opens on a flow that is already under
// way.
Outcome welcomeBegin(ScriptSession& session, const Arguments& arguments) {
    MosaqWelcome::shared().begin();
    MosaqWelcomeWindowController::shared().show();
    return printWelcome(session, arguments);
}

// The step is a template parameter and not an argument, so each instance is a plain function with
// the handler's signature and can stand in the constexpr table below.
template <void (MosaqWelcome::*move)()>
Outcome welcomeStep(ScriptSession& session, const Arguments& arguments) {
    (MosaqWelcome::shared().*move)();
    return printWelcome(session, arguments);
}

constexpr ScriptSubcommand welcomeActions[] = {
    {"", "", ArgumentCount::none, printWelcome},
    {"begin", "", ArgumentCount::none, welcomeBegin},
    {"next", "", ArgumentCount::none, welcomeStep<&MosaqWelcome::next>},
    {"back", "", ArgumentCount::none, welcomeStep<&MosaqWelcome::back>},
    {"finish", "", ArgumentCount::none, welcomeStep<&MosaqWelcome::finish>},
};

const ScriptCommand commands[] = {
    ScriptCommand::withSubcommands("relaunch", relaunchActions,
                                   "start a new copy as the Accessibility grant does (with linger, this one quits "
                                   "once the new copy waits for it, at most that much later), or print the "
                                   "relaunch's log"),
    ScriptCommand::withSubcommands("welcome", welcomeActions, "move through the welcome flow and print its step"),
};

}  // namespace

std::span<const ScriptCommand> relaunchCommands() { return commands; }

// Gives the last value set, so a second `relaunch linger` replaces the first.
double relaunchLinger() { return linger(); }

}  // namespace pellucor
