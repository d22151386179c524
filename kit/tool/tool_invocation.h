#pragma once

// Reading `pellucor`'s command line as the GNU tools do: the global options
// (--json, --watch, -h/--help) before or after the subcommand, a
// subcommand's own options anywhere among its words, "--" ending the options,
// and any other option refused before anything runs. Relative paths given to
// path options are made absolute here, against the working folder.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

struct ToolInvocation {
    // None for the tool's own help (`pellucor`, `pellucor --help`).
    const ToolCommand* command = nullptr;
    ToolOptions options;
    // -h or --help: print the help instead of running.
    bool help = false;
    // What the handler is given: see ToolCommand::Handler.
    ToolCommand::Arguments arguments;
};

struct ToolInvocationError {
    // One line, without "pellucor: ".
    std::string message;
    int status = exitUsage;
};

std::variant<ToolInvocation, ToolInvocationError> readToolInvocation(const std::vector<std::string>& words,
                                                                     const std::filesystem::path& workingFolder);

}  // namespace pellucor::kit
