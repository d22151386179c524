// The table of commands: the groups in the order `help` lists them.

#include "app/program/script/script_command.h"

#include <algorithm>

#include "app/program/script/script_session.h"

namespace pellucor {

// This is the text behind an empty error: a handler returns `wrongUsage()` when it wants this line
// printed instead of a message of its own.
std::string ScriptCommand::usageLine() const {
    return "usage: " + std::string(name) + (usage.empty() ? "" : " " + std::string(usage));
}

namespace {

// "down X,Y | move X,Y | up"; words that take nothing run together
// ("check|status"), and a command that also stands alone is in brackets.
std::string subcommandUsage(std::span<const ScriptSubcommand> subcommands) {
    std::string usage;
    // True when the last word written takes nothing. Two such neighbours join as "check|status",
    // but "down X,Y" then "up" gives "down X,Y | up", since only one of them is bare.
    bool previousBare = false;
    bool standsAlone = false;
    for (const auto& subcommand : subcommands) {
        // The unnamed entry adds no text, only the brackets at the end, and it leaves
        // `previousBare` alone, so its neighbours join as if it were not there.
        if (subcommand.name.empty()) {
            standsAlone = true;
            continue;
        }
        const bool bare = subcommand.usage.empty();
        if (!usage.empty()) usage += bare && previousBare ? "|" : " | ";
        usage += std::string(subcommand.name) + (bare ? "" : " " + std::string(subcommand.usage));
        previousBare = bare;
    }
    return standsAlone ? "[" + usage + "]" : usage;
}

// The word, then what the subcommand takes; nothing at all for the command
// on its own.
ArgumentCount subcommandArguments(std::span<const ScriptSubcommand> subcommands) {
    // Starts as an inverted range, so that the first entry sets both bounds. A table with no
    // entries keeps it, and it admits no count at all.
    ArgumentCount count{ArgumentCount::unbounded, 0};
    for (const auto& subcommand : subcommands) {
        ArgumentCount taken{0, 0};
        if (!subcommand.name.empty()) {
            const ArgumentCount after = subcommand.arguments;
            // The word itself counts as one argument: {1, 2} after it becomes {2, 3}. An unbounded
            // maximum is passed on as it is, because adding one would wrap it to zero.
            taken = {1 + after.minimum, after.maximum == ArgumentCount::unbounded ? after.maximum : 1 + after.maximum};
        }
        // The widest span over the entries: {1, 1} and {3, 3} give {1, 3}. That admits 2, which
        // neither takes, so the handler made by `withSubcommands` checks the chosen entry's own
        // count again.
        count = {std::min(count.minimum, taken.minimum), std::max(count.maximum, taken.maximum)};
    }
    return count;
}

// Only the typed word is lowercased, so names in a table must be lower case. The first match wins,
// and the result points into the caller's table.
const ScriptSubcommand* findSubcommand(std::span<const ScriptSubcommand> subcommands,
                                       const ScriptCommand::Arguments& arguments) {
    // A quoted empty word also gives an empty `word`. Comparing the two `empty()` results below
    // keeps it from matching the unnamed entry, which is for no arguments at all.
    const std::string word = arguments.empty() ? std::string() : asciiLowercased(arguments[0]);
    for (const auto& subcommand : subcommands)
        if (subcommand.name.empty() == arguments.empty() && subcommand.name == word) return &subcommand;
    return nullptr;
}

// "gap, animates or repeat".
std::string subcommandNames(std::span<const ScriptSubcommand> subcommands) {
    // Gathered first so that the last name is known and gets " or " before it: "a", "a or b", "a,
    // b or c".
    std::vector<std::string_view> names;
    for (const auto& subcommand : subcommands)
        if (!subcommand.name.empty()) names.push_back(subcommand.name);
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return listed;
}

}  // namespace

ScriptCommand ScriptCommand::withSubcommands(std::string_view name, std::span<const ScriptSubcommand> subcommands,
                                             std::string_view help, std::string_view unknownNoun) {
    // The span and the view are captured, not the entries or the text, so the table and the noun
    // must outlive the command and its copies.
    auto run = [subcommands, unknownNoun](ScriptSession& session, const Arguments& arguments) -> Outcome {
        const ScriptSubcommand* subcommand = findSubcommand(subcommands, arguments);
        if (!subcommand) {
            // The empty check also guards `arguments[0]` in the message below.
            if (unknownNoun.empty() || arguments.empty()) return wrongUsage();
            return platform::fail("unknown " + std::string(unknownNoun) + " '" + arguments[0] +
                                  "': " + subcommandNames(subcommands));
        }
        // The unnamed entry matches only when there are no arguments, so skipping nothing for it
        // keeps the start from passing the end.
        const Arguments rest(arguments.begin() + (subcommand->name.empty() ? 0 : 1), arguments.end());
        if (!subcommand->arguments.admits(rest.size())) return wrongUsage();
        return subcommand->handler(session, rest);
    };
    return {name, subcommandUsage(subcommands), subcommandArguments(subcommands), run, help, subcommands};
}

// Null as well for a command without a table, whose span is empty.
const ScriptSubcommand* ScriptCommand::subcommandFor(const Arguments& arguments) const {
    return findSubcommand(subcommands, arguments);
}

// Empty when `from` is at or past the end. Quotes are not put back, so the result may not split
// into the same words again.
std::string joinedArguments(const ScriptCommand::Arguments& arguments, std::size_t from) {
    std::string joined;
    for (std::size_t i = from; i < arguments.size(); ++i)
        joined += (i > from ? " " : "") + arguments[i];
    return joined;
}

const std::vector<ScriptCommand>& scriptCommands() {
    // Built on the first call and never changed after, so the pointers `findScriptCommand` returns
    // stay valid.
    static const std::vector<ScriptCommand> commands = [] {
        std::vector<ScriptCommand> all;
        for (auto group :
             {keyCommands(), worldCommands(), pointerCommands(), preferenceCommands(), layoutCommands(),
              inspectCommands(), programCommands(), updateCommands(), settingsCommands(), relaunchCommands()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return commands;
}

const ScriptCommand* findScriptCommand(std::string_view name) {
    // The table's names are compared as they stand, so a command named with a capital would never
    // be found.
    const std::string lowered = asciiLowercased(name);
    for (const auto& command : scriptCommands())
        if (command.name == lowered) return &command;
    return nullptr;
}

namespace {

std::string call(const ScriptCommand& command) {
    return std::string(command.name) + (command.usage.empty() ? "" : " " + std::string(command.usage));
}

}  // namespace

std::string scriptHelp() {
    std::string text = "commands, one a line (\"double quotes\" keep words together, # starts a comment):";
    for (const auto& command : scriptCommands())
        text += "\n" + scriptHelp(command);
    text +=
        "\nrun as: mosaq [--built-in WxH] [-KEY VALUE]... [SCRIPT]"
        "\n  --built-in WxH: the built-in display's size in points (1512x982 unless given)"
        "\n  -KEY VALUE: a preference for this run, as the defaults hold it";
    return text;
}

// The call, then its help on a line of its own, indented further: a long
// call never pushes every help line across.
std::string scriptHelp(const ScriptCommand& command) {
    return "  " + call(command) + "\n      " + std::string(command.help);
}

}  // namespace pellucor
