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

double& linger() {
    static double seconds = 0;
    return seconds;
}

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// Drops the time of day in front of an event line.
std::string withoutTime(const std::string& line) {
    const auto space = line.find(' ');
    return space == std::string::npos ? line : line.substr(space + 1);
}

Outcome relaunch(ScriptSession& session, const Arguments& arguments) {
    MosaqRelaunch& relaunch = MosaqRelaunch::shared();
    if (arguments.size() == 1) {
        if (arguments[0] != "log") return ScriptCommand::wrongUsage();
        for (const std::string& line : relaunch.events())
            session.print("relaunch: " + withoutTime(line));
        return {};
    }
    if (arguments.size() == 2) {
        const std::optional<double> seconds = parseDuration(arguments[1]);
        if (arguments[0] != "linger" || !seconds || *seconds > 10) return ScriptCommand::wrongUsage();
        linger() = *seconds;
    }
    if (relaunch.isPending()) return platform::Failure<std::string>{"a relaunch is already under way"};
    // As a grant would: the markers, then the new copy after the delay.
    relaunch.scheduleRelaunch();
    session.loop().advance(MosaqRelaunch::delayWithoutWelcome);
    session.loop().drain();
    if (const auto& failed = relaunch.lastFailure())
        return platform::Failure<std::string>{"the relaunch failed: " + *failed};
    if (relaunch.isPending() && !session.hasQuit())
        return platform::Failure<std::string>{"the relaunch did not happen"};
    return {};
}

Outcome welcome(ScriptSession& session, const Arguments& arguments) {
    MosaqWelcome& flow = MosaqWelcome::shared();
    if (!arguments.empty()) {
        const std::string& what = arguments[0];
        if (what == "begin") {
            flow.begin();
            MosaqWelcomeWindowController::shared().show();
        } else if (what == "next") {
            flow.next();
        } else if (what == "back") {
            flow.back();
        } else if (what == "finish") {
            flow.finish();
        } else {
            return ScriptCommand::wrongUsage();
        }
    }
    session.print(flow.isShowing() ? "welcome: " + std::string(flow.step().markerName()) : "welcome: closed");
    // Where the window stands (bottom-left origin, as clicks take it) and how the application shows.
    std::string window = "  window closed";
    if (const HouseWelcomeWindow* shown = MosaqWelcomeWindowController::shared().window()) {
        const Rect frame = shown->frame();
        window = "  window " + std::to_string(std::lround(frame.minX())) + "," +
                 std::to_string(std::lround(frame.minY())) + " " + std::to_string(std::lround(frame.width())) +
                 "\u00D7" + std::to_string(std::lround(frame.height()));
    }
    const bool regular = platform::Application::shared().activationPolicy() == platform::ActivationPolicy::regular;
    session.print(window + (regular ? ", regular" : ", accessory"));
    return {};
}

const ScriptCommand commands[] = {
    {"relaunch", "[log | linger SECONDS]", ArgumentCount::between(0, 2), relaunch,
     "start a new copy as the Accessibility grant does (this one quitting that much later), or print the "
     "relaunch's log"},
    {"welcome", "[begin|next|back|finish]", ArgumentCount::between(0, 1), welcome,
     "move through the welcome flow and print its step"},
};

}  // namespace

std::span<const ScriptCommand> relaunchCommands() { return commands; }

double relaunchLinger() { return linger(); }

}  // namespace pellucor
