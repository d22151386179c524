// Global key combinations: pressing ours, and other applications holding
// theirs.

#include "app/program/script/key_combination.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_session.h"

namespace pellucor {

namespace {

using Arguments = ScriptCommand::Arguments;
using Outcome = ScriptCommand::Outcome;

// A combination that cannot be read is an error, but one that no hot key answers only prints a
// note, so the command still succeeds.
Outcome press(ScriptSession& session, const Arguments& arguments) {
    auto combination = KeyCombination::parse(arguments[0]);
    if (!combination) return platform::fail(combination.error());
    if (!session.world().pressHotKey(combination->keyCode, combination->modifiers))
        session.print("  (no hot key of ours on " + arguments[0] + ")");
    // Runs whether or not a hot key answered, before the command returns.
    session.settleEngine();
    return {};
}

Outcome take(ScriptSession& session, const Arguments& arguments) {
    auto combination = KeyCombination::parse(arguments[0]);
    if (!combination) return platform::fail(combination.error());
    // The owner's name may contain spaces: everything after the keys is joined into it.
    const std::string owner = arguments.size() > 1 ? joinedArguments(arguments, 1) : "another app";
    session.world().takeHotKey(combination->keyCode, combination->modifiers, owner);
    session.print("  " + owner + " holds " + arguments[0]);
    return {};
}

// Goes by key code and modifier bits, not by spelling, so "ctrl+a" names the same combination as
// an earlier "control+a".
Outcome release(ScriptSession& session, const Arguments& arguments) {
    auto combination = KeyCombination::parse(arguments[0]);
    if (!combination) return platform::fail(combination.error());
    session.world().releaseHotKey(combination->keyCode, combination->modifiers);
    return {};
}

// Each function reads its first argument unchecked, so no count here may allow zero. Only take
// accepts more than one, for an owner's name of several words.
const ScriptCommand commands[] = {
    {"press", "KEYS", ArgumentCount::exactly(1), press, "press a global key combination, as ctrl+opt+left"},
    {"take", "KEYS [OWNER]", ArgumentCount::atLeast(1), take, "let another application hold a key combination"},
    {"release", "KEYS", ArgumentCount::exactly(1), release, "free a combination another application holds"},
};

}  // namespace

std::span<const ScriptCommand> keyCommands() { return commands; }

}  // namespace pellucor
