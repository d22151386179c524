#pragma once

// The shell commands `pellucor run` keeps, each with the result of its last
// run: the shared document "shell-commands".

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/shell/shell_command.h"

namespace pellucor::kit {

struct ShellCommandRecords {
    static constexpr const char* documentName = "shell-commands";

    std::vector<ShellCommand> commands;
    // By the command's id text.
    std::map<std::string, ShellCommandResult> results;

    const ShellCommand* named(const std::string& name) const;

    Json toJson() const;
    // Records that do not read are left out, not the whole list.
    static std::optional<ShellCommandRecords> fromJson(const Json& json);
    friend bool operator==(const ShellCommandRecords&, const ShellCommandRecords&) = default;
};

}  // namespace pellucor::kit
