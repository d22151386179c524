// The table of commands: the groups in the order `help` lists them.

#include "app/program/script/script_command.h"

#include <algorithm>

#include "app/program/script/script_session.h"

namespace pellucor {

std::string ScriptCommand::usageLine() const {
    return "usage: " + std::string(name) + (usage.empty() ? "" : " " + std::string(usage));
}

std::string joinedArguments(const ScriptCommand::Arguments& arguments, std::size_t from) {
    std::string joined;
    for (std::size_t i = from; i < arguments.size(); ++i)
        joined += (i > from ? " " : "") + arguments[i];
    return joined;
}

const std::vector<ScriptCommand>& scriptCommands() {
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
    return text;
}

// The call, then its help on a line of its own, indented further: a long
// call never pushes every help line across.
std::string scriptHelp(const ScriptCommand& command) {
    return "  " + call(command) + "\n      " + std::string(command.help);
}

}  // namespace pellucor
