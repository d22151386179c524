/*
 * Turns the kept commands and their last results into JSON and back, and finds a command by name.
 * Reading fails as a whole only when the value is not an object; a part of the wrong type just
 * stays empty.
 */
#include "kit/tool/shell_command_records.h"

namespace pellucor::kit {

const ShellCommand* ShellCommandRecords::named(const std::string& name) const {
    // The first match wins. The pointer leads into `commands`, so it holds only until that list
    // changes.
    for (const auto& command : commands)
        if (command.name == name) return &command;
    return nullptr;
}

Json ShellCommandRecords::toJson() const {
    Json list = Json::array();
    for (const auto& command : commands)
        list.push_back(command.toJson());
    Json byId = Json::object();
    for (const auto& [id, result] : results)
        byId[id] = result.toJson();
    return {{"commands", list}, {"results", byId}};
}

std::optional<ShellCommandRecords> ShellCommandRecords::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    ShellCommandRecords records;
    if (const Json& list = member(json, "commands"); list.is_array())
        for (const auto& item : list)
            if (auto command = ShellCommand::fromJson(item)) records.commands.push_back(std::move(*command));
    if (const Json& byId = member(json, "results"); byId.is_object())
        for (const auto& [id, item] : byId.items())
            if (auto result = ShellCommandResult::fromJson(item)) records.results.emplace(id, std::move(*result));
    return records;
}

}  // namespace pellucor::kit
