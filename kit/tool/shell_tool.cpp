// `pellucor run NAME [-- COMMAND…]` and `pellucor commands`: the shell
// command runner on the user's commands, kept in a shared document.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "kit/dev/shell/shell_command_runner.h"
#include "kit/shared/shared_document.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/shell_command_records.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/utf8.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;
using Records = SharedDocument<ShellCommandRecords>;

std::shared_ptr<Records> records(ToolSession& session) {
    return openToolDocument<ShellCommandRecords>(session, ShellCommandRecords::documentName);
}

Json resultJson(const ShellCommandResult& result) {
    return {{"outcome", std::string(result.outcome.rawValue())},
            {"exitCode", result.exitCode ? Json(*result.exitCode) : Json(nullptr)},
            {"duration", result.duration()},
            {"lastLine", result.lastLine},
            {"output", result.output},
            {"outputTrimmed", result.outputTrimmed}};
}

// The outcome in words; JSON keeps its raw value.
std::string_view outcomeWords(ShellCommandOutcome outcome) {
    switch (outcome.value()) {
        case ShellCommandOutcome::succeeded:
            return "succeeded";
        case ShellCommandOutcome::failed:
            return "failed";
        case ShellCommandOutcome::stopped:
            return "stopped";
        case ShellCommandOutcome::timedOut:
            return "timed out";
        case ShellCommandOutcome::couldNotStart:
            return "could not start";
        case ShellCommandOutcome::openedInTerminal:
            return "opened in a terminal";
    }
    return "";
}

std::string resultSummary(const ShellCommandResult& result) {
    return std::string(outcomeWords(result.outcome)) +
           (result.exitCode ? " (exit code " + std::to_string(*result.exitCode) + ")" : "") + ", " +
           result.durationText();
}

// One word of the stored command as zsh reads back exactly that word: bare
// when it holds nothing zsh would split, expand or take for an assignment,
// else in single quotes, a quote within as '\''. A word that is not UTF-8
// (a file name's bytes) is spelled $'…' with each byte outside printable
// ASCII as \xNN, so the stored text is UTF-8 and the bytes come back whole.
std::string zshWord(std::string_view word) {
    const bool bare = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_./:@+,-").find(c) != std::string_view::npos;
    });
    if (bare) return std::string(word);
    if (!platform::isWellFormedUtf8(word)) {
        std::string escaped = "$'";
        for (const char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x7F) {
                char spelled[8];
                std::snprintf(spelled, sizeof spelled, "\\x%02x", byte);
                escaped += spelled;
            } else {
                if (c == '\'' || c == '\\') escaped += '\\';
                escaped += c;
            }
        }
        return escaped + "'";
    }
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Whether zsh can be started with `command`: Linux takes no word longer
// than 32 pages, nor words and environment together past ARG_MAX.
bool fitsTheSystem(const std::string& command) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const long most = ::sysconf(_SC_ARG_MAX);
    if (page > 0 && command.size() >= static_cast<std::size_t>(32 * page)) return false;
    std::size_t total = sizeof(char*);
    for (const auto& word : ShellCommandRunner::arguments(command, true))
        total += word.size() + 1 + sizeof(char*);
    total += std::string_view("/bin/zsh").size() + 1 + sizeof(char*);
    for (char** entry = environ; *entry; ++entry)
        total += std::string_view(*entry).size() + 1 + sizeof(char*);
    return most <= 0 || total <= static_cast<std::size_t>(most);
}

}  // namespace

int runCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (arguments.empty() || arguments[0] == "--" || (arguments.size() > 1 && arguments[1] != "--") ||
        arguments.size() == 2)
        return session.fail("usage: pellucor run NAME [-- COMMAND…]", exitUsage);
    const std::string& name = arguments[0];
    auto document = records(session);
    std::optional<ShellCommand> command;
    if (const ShellCommand* stored = document->value().named(name)) command = *stored;
    if (arguments.size() > 2) {
        std::string text;
        for (size_t i = 2; i < arguments.size(); ++i)
            text += (i > 2 ? " " : "") + zshWord(arguments[i]);
        if (!fitsTheSystem(text))
            return session.fail("the command is longer than the system allows (ARG_MAX)", exitUsage);
        if (!command) {
            command = ShellCommand{};
            command->id = platform::UUID::random();
            command->name = name;
        }
        // An empty folder would mean the home folder: a command typed in a
        // folder that has gone must not run there instead.
        std::error_code error;
        const auto folder = std::filesystem::current_path(error);
        if (error) return session.fail("the working folder cannot be read: " + error.message(), exitFailure);
        // The store keeps text: a folder named in other bytes would run and
        // then not be kept.
        if (!platform::isWellFormedUtf8(folder.string()))
            return session.fail("the working folder's path is not valid UTF-8", exitFailure);
        command->command = text;
        command->folder = folder.string();
    }
    if (!command) return session.fail("no stored command \"" + name + "\"; give one after --", exitFailure);

    // The store is opened for writing (its lock taken, its file read) before
    // the command runs: one that would refuse the result must not let a
    // command run whose run then goes unrecorded (`run deploy || retry`
    // would deploy twice). The command itself is kept only once it has run.
    if (auto refused = changeToolDocument<ShellCommandRecords>(session, *document, [](ShellCommandRecords&) {}))
        return *refused;
    auto keep = [&](ShellCommandRecords& stored) {
        auto found = std::find_if(stored.commands.begin(), stored.commands.end(),
                                  [&](const ShellCommand& c) { return c.id == command->id; });
        if (found == stored.commands.end())
            stored.commands.push_back(*command);
        else
            *found = *command;
    };

    auto runner = ShellCommandRunner::make();
    std::optional<ShellCommandResult> result;
    runner->onFinish = [&](const auto&, const ShellCommandResult& finished) { result = finished; };
    if (!runner->start(*command)) return session.fail("\"" + name + "\" has no command to run", exitFailure);
    std::optional<std::string> shown;
    platform::Timer live;
    if (session.options.watch) {
        live = platform::RunLoop::main().every(0.2, 0.05, [&] {
            auto line = runner->latestLine(command->id);
            if (!line || line == shown || line->empty()) return;
            shown = line;
            session.print({{"running", command->name}, {"line", *line}}, "… " + *line + "\n");
        });
    }
    // The runner's own time limit ends the run; the margin covers its kill.
    session.runUntil([&] { return result.has_value(); }, std::min(command->timeLimit, 1e6) + 10);
    live.invalidate();
    if (!result) return session.fail("\"" + name + "\" did not end", exitFailure);

    const auto outcome = document->update([&](ShellCommandRecords& stored) {
        keep(stored);
        stored.results[command->id.uuidString()] = *result;
    });
    Json json = resultJson(*result);
    json["name"] = command->name;
    json["command"] = command->command;
    session.print(json, outsideField(command->title()) + ": " + resultSummary(*result) + "\n" + result->output +
                            (result->output.empty() || result->output.ends_with('\n') ? "" : "\n") +
                            (result->outputTrimmed ? "(earlier output dropped)\n" : ""));
    // The command has run, so its result prints; a store that came to
    // refuse it during the run is still a failure.
    tellSetAside(session, *document);
    if (auto refused = refusedToolChange(session, outcome)) return *refused;
    return result->outcome == ShellCommandOutcome::succeeded ? 0 : exitFailure;
}

int commandsCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (!arguments.empty()) return session.fail("usage: pellucor commands", exitUsage);
    auto document = records(session);
    if (auto failed = unreadableToolDocument(session, *document)) return *failed;
    auto print = [&](const ShellCommandRecords& stored) {
        Json list = Json::array();
        std::string text;
        for (const auto& command : stored.commands) {
            Json json = {{"name", command.name}, {"command", command.command}, {"folder", command.folder}};
            text += outsideField(command.title()) + "\t" + outsideField(command.command) + "\n  in " +
                    outsideField(command.folderPath()) + "\n";
            if (auto found = stored.results.find(command.id.uuidString()); found != stored.results.end()) {
                json["lastRun"] = resultJson(found->second);
                text += "  last run: " + resultSummary(found->second) +
                        (found->second.lastLine.empty() ? "" : ": " + outsideField(found->second.lastLine)) + "\n";
            } else {
                json["lastRun"] = nullptr;
                text += "  never run\n";
            }
            list.push_back(std::move(json));
        }
        session.print({{"commands", list}}, stored.commands.empty() ? "no commands\n" : text);
    };
    print(document->value());
    if (!session.options.watch) return 0;
    document->onChange = [&](const auto&, const ShellCommandRecords& now) { print(now); };
    session.watch();
    return 0;
}

}  // namespace pellucor::kit
