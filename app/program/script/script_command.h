#pragma once

// A command of the `mosaq` language: one entry of the table that runs
// scripts and prints `help`. Commands come in groups, each in a file of its
// own beside its handlers; a new command is one more entry in its group.
//
//     {"state", "", ArgumentCount::none, state, "print the published state"},
//
// A command that takes a word first (`mouse down X,Y`, `mouse up`) has a
// table of subcommands instead: its usage, its argument count and its
// parsing all come from that table, so `help` lists what runs.

#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"

namespace pellucor {

class ScriptSession;

struct ArgumentCount {
    std::size_t minimum = 0;
    std::size_t maximum = 0;

    static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();
    static const ArgumentCount none;
    static constexpr ArgumentCount exactly(std::size_t count) { return {count, count}; }
    static constexpr ArgumentCount atLeast(std::size_t count) { return {count, unbounded}; }
    static constexpr ArgumentCount between(std::size_t minimum, std::size_t maximum) { return {minimum, maximum}; }

    constexpr bool admits(std::size_t count) const { return count >= minimum && count <= maximum; }
};
inline constexpr ArgumentCount ArgumentCount::none{0, 0};

using ScriptArguments = std::vector<std::string>;
// An error is the message of the script's error line; an empty one asks for
// the usage line instead.
using ScriptOutcome = platform::Result<void, std::string>;

// The word after a command's name and what follows it: the `down X,Y` of
// `mouse down X,Y`.
struct ScriptSubcommand {
    // Empty for the command on its own, which then takes no word.
    std::string_view name;
    // What follows the word: "X,Y [right]".
    std::string_view usage;
    // Of the words after this one.
    ArgumentCount arguments;
    ScriptOutcome (*handler)(ScriptSession& session, const ScriptArguments& arguments);
};

struct ScriptCommand {
    using Arguments = ScriptArguments;
    using Outcome = ScriptOutcome;
    using Handler = std::function<Outcome(ScriptSession& session, const Arguments& arguments)>;

    std::string_view name;
    // What follows the name: "KEYS [OWNER]".
    std::string usage;
    ArgumentCount arguments;
    Handler handler;
    // One line for `help`.
    std::string_view help;
    // Empty unless the command was made by `withSubcommands`.
    std::span<const ScriptSubcommand> subcommands = {};

    // A command that runs the subcommand its first word names. `unknownNoun`
    // names what the words are ("setting") for an unknown one's error, which
    // lists them; without it an unknown word gets the usage line.
    static ScriptCommand withSubcommands(std::string_view name, std::span<const ScriptSubcommand> subcommands,
                                         std::string_view help, std::string_view unknownNoun = {});
    // The subcommand `arguments` names, with no regard to case; null when
    // they name none.
    const ScriptSubcommand* subcommandFor(const Arguments& arguments) const;

    // "usage: take KEYS [OWNER]".
    std::string usageLine() const;
    // The failure that prints the usage line.
    static platform::Failure<std::string> wrongUsage() { return {std::string()}; }
};

// The words from `from` on, one space apart.
std::string joinedArguments(const ScriptCommand::Arguments& arguments, std::size_t from = 0);

// The groups, each in its own file.
std::span<const ScriptCommand> keyCommands();
std::span<const ScriptCommand> worldCommands();
std::span<const ScriptCommand> pointerCommands();
std::span<const ScriptCommand> preferenceCommands();
std::span<const ScriptCommand> layoutCommands();
std::span<const ScriptCommand> inspectCommands();
std::span<const ScriptCommand> programCommands();
std::span<const ScriptCommand> updateCommands();
std::span<const ScriptCommand> settingsCommands();
std::span<const ScriptCommand> relaunchCommands();

// Every command, in the order `help` lists them.
const std::vector<ScriptCommand>& scriptCommands();
// By name, in any case; null when there is none.
const ScriptCommand* findScriptCommand(std::string_view name);

// The `help` text: every command with its usage, its help indented on the
// next line, then how the program is started.
std::string scriptHelp();
// One command's two lines of it.
std::string scriptHelp(const ScriptCommand& command);

}  // namespace pellucor
