// The script itself: its clock, its help and its end.

#include "app/program/script/script_command.h"
#include "app/program/script/script_duration.h"
#include "app/program/script/script_session.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// Anything longer is a slip of the keyboard, and far longer would carry the
// clock past the dates it can name.
constexpr double longestWait = 365 * 24 * 60 * 60;

Outcome wait(ScriptSession& session, const Arguments& arguments) {
    auto seconds = parseDuration(arguments[0]);
    if (!seconds) return platform::fail("not a duration: '" + arguments[0] + "'");
    if (*seconds > longestWait) return platform::fail("a wait is at most a year, not '" + arguments[0] + "'");
    session.flush();
    session.loop().advance(*seconds);
    session.settleEngine();
    return {};
}

Outcome help(ScriptSession& session, const Arguments& arguments) {
    if (arguments.empty()) {
        session.print(scriptHelp());
        return {};
    }
    const ScriptCommand* command = findScriptCommand(arguments[0]);
    if (!command) return platform::fail("unknown command '" + arguments[0] + "'");
    session.print(scriptHelp(*command));
    return {};
}

Outcome quit(ScriptSession& session, const Arguments&) {
    session.quit();
    return {};
}

const ScriptCommand commands[] = {
    {"wait", "SECONDS", ArgumentCount::exactly(1), wait, "advance the program's clock: 1.5, 2s or 300ms"},
    {"help", "[COMMAND]", ArgumentCount::between(0, 1), help, "list the commands, or show one"},
    {"quit", "", ArgumentCount::none, quit, "quit mosaq; nothing after it runs"},
};

}  // namespace

std::span<const ScriptCommand> programCommands() { return commands; }

}  // namespace pellucor
