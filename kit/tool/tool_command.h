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

#include <nlohmann/json_fwd.hpp>

namespace pellucor::kit {

class ToolSession;

// An option a subcommand takes, `--NAME` or `--NAME VALUE`: the table that
// parses the command line and writes its help.
struct ToolOption {
    enum class Kind {
        flag,
        value,
        // A file or folder: a relative one is taken against the working folder.
        path,
        // A program: a path when it holds a "/", else a name looked up on PATH.
        program,
    };
    std::string_view name;
    Kind kind = Kind::flag;
    // What the value is, for help: "N", "DIR".
    std::string_view value;
    std::string_view help;
};

struct ToolCommand {
    using Arguments = std::vector<std::string>;
    // The process's exit status. The arguments are the plain words the
    // subcommand was given (after "--" too), with "--" kept where
    // `passesCommand`; its options, parsed and checked against `options`,
    // are the session's (`ToolOptions::given`).
    using Handler = int (*)(ToolSession& session, const Arguments& arguments);

    std::string_view name;
    // The words that follow the name, without the options: "PATH…".
    std::string_view usage;
    // One line for `help`.
    std::string_view help;
    Handler handler;
    std::span<const ToolOption> options = {};
    // Whether --watch follows anything; a subcommand that prints once
    // refuses it.
    bool watches = true;
    // The words after "--" are a command of their own (`run NAME -- ls`).
    bool passesCommand = false;
    // Its words (before "--") are titles, names, ids and numbers, which are
    // stored and shown as text: each must be valid UTF-8.
    bool titled = false;
    // The verbs (a first word) that change something once. Under --watch
    // they are refused before anything changes: there is nothing to follow.
    std::span<const std::string_view> changingVerbs = {};
};

std::span<const ToolCommand> toolCommands();
const ToolCommand* findToolCommand(std::string_view name);
// Every subcommand with its line of help, within 80 columns.
std::string toolHelp();
// One subcommand's usage, every option with what it does.
std::string toolHelp(const ToolCommand& command);
// "[--days N] [--calendar-folder DIR]".
std::string toolOptionsUsage(const ToolCommand& command);
// The table for `pellucor --json help`: each subcommand's name, usage,
// options and line of help.
nlohmann::json toolTableJson();
// One row of that table, for `pellucor --json help SUBCOMMAND`.
nlohmann::json toolCommandJson(const ToolCommand& command);
// The help, or one subcommand's (`command` not null), as text or JSON.
void printToolHelp(ToolSession& session, const ToolCommand* command);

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
