#pragma once

// A subcommand of `pellucor`: one entry of the table that dispatches and
// prints `help`. Each component's subcommands live in a file of their own
// beside their handlers; a new one is a row in tool_commands.cpp.
//
//     {"activity", "", "the kit's current pauses", activityCommand},

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit {

class ToolSession;

struct ToolCommand {
    using Arguments = std::vector<std::string>;
    // The process's exit status.
    using Handler = int (*)(ToolSession& session, const Arguments& arguments);

    std::string_view name;
    // What follows the name: "PATH…".
    std::string_view usage;
    // One line for `help`.
    std::string_view help;
    Handler handler;
};

std::span<const ToolCommand> toolCommands();
const ToolCommand* findToolCommand(std::string_view name);
// Every subcommand with its usage and help, one a line.
std::string toolHelp();

// Exit statuses shared by the subcommands.
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// The handlers, each in its component's file.
int almanacCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int agendaCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int monthCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int activityCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int batteryCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int commandsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int devicesCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int documentsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int gitCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int githubCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int endpointsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int helpCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int drivesCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int storageCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int statsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int sensorsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int networkCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int healthCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int aboutCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int backupsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int containersCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int serversCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int runCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int timersCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int stopwatchesCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int countdownsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int todosCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int cameraCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int awakeCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int pomodoroCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int focusCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int screentimeCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int topappsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int skyCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int nowplayingCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int lyricsCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int photosCommand(ToolSession& session, const ToolCommand::Arguments& arguments);
int usageCommand(ToolSession& session, const ToolCommand::Arguments& arguments);

}  // namespace pellucor::kit
