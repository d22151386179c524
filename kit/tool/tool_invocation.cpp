#include "kit/tool/tool_invocation.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "kit/tool/working_folder.h"
#include "platform/foundation/utf8.h"

namespace pellucor::kit {

namespace {

enum GlobalOption : int { optionJson = 0x100, optionWatch, optionHelp, optionOwn };

// getopt_long's view of a word list: writable copies and the pointer array it
// permutes, ended by a null.
class InvocationWords {
  public:
    explicit InvocationWords(const std::vector<std::string>& words) : storage_(words) {
        pointers_.push_back(program_.data());
        for (auto& word : storage_)
            pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
    }
    int count() const { return static_cast<int>(pointers_.size()) - 1; }
    char** vector() { return pointers_.data(); }

  private:
    std::string program_ = "pellucor";
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

std::vector<option> invocationOptionTable(const ToolCommand* command) {
    std::vector<option> table = {
        {"json", no_argument, nullptr, optionJson},
        {"watch", no_argument, nullptr, optionWatch},
        {"help", no_argument, nullptr, optionHelp},
    };
    if (command)
        for (std::size_t index = 0; index < command->options.size(); ++index) {
            const auto& own = command->options[index];
            table.push_back({own.name.data(), own.kind == ToolOption::Kind::flag ? no_argument : required_argument,
                             nullptr, optionOwn + static_cast<int>(index)});
        }
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// The options `prefix` abbreviates.
std::vector<std::string> abbreviated(const std::vector<option>& table, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : table)
        if (entry.name && std::string_view(entry.name).starts_with(prefix)) names.push_back(entry.name);
    return names;
}

// Whether the value is a path read against the working folder.
bool relativePath(const ToolOption& option, const std::string& value) {
    const bool path = option.kind == ToolOption::Kind::path ||
                      (option.kind == ToolOption::Kind::program && value.find('/') != std::string::npos);
    return path && !value.empty() && value.front() != '/';
}

std::string invocationValue(const ToolOption& option, const std::string& value,
                            const std::filesystem::path& workingFolder) {
    if (!relativePath(option, value)) return value;
    return (workingFolder / value).lexically_normal().string();
}

bool looksNegative(const std::string& word) {
    if (word.size() < 2 || word[0] != '-' || !(std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.'))
        return false;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return *end == '\0';
}

// One pass of getopt_long over `words`: the global options into `invocation`,
// the command's own into its `given` (name and value), the other words in order
// into `plain`, and those after "--" into `afterDashes`. With no command,
// it stops at the first plain word, the subcommand's name.
std::optional<ToolInvocationError> readInvocationPass(const std::vector<std::string>& words, const ToolCommand* command,
                                                      const std::filesystem::path& workingFolder,
                                                      ToolInvocation& invocation, ToolCommand::Arguments& plain,
                                                      ToolCommand::Arguments& afterDashes, bool& dashes) {
    InvocationWords vector(words);
    const auto table = invocationOptionTable(command);
    // "-": plain words come back in order, whatever POSIXLY_CORRECT says;
    // "+": stop at the first one. ":": a missing value is reported as such.
    const char* shortOptions = command ? "-:h" : "+:h";
    optind = 0;  // a fresh scan
    opterr = 0;
    for (;;) {
        int index = -1;
        const int found = getopt_long(vector.count(), vector.vector(), shortOptions, table.data(), &index);
        if (found == -1) break;
        const std::string word = vector.vector()[optind - 1] ? vector.vector()[optind - 1] : "";
        switch (found) {
            case 1:
                plain.push_back(optarg);
                break;
            case 'h':
            case optionHelp:
                invocation.help = true;
                break;
            case optionJson:
                invocation.options.json = true;
                break;
            case optionWatch:
                invocation.options.watch = true;
                break;
            case ':':
                return ToolInvocationError{"option '" + word + "' needs a value"};
            case '?':
                // "-5" is a number to the user, whose every count and length
                // is positive. Inside "-1.5" getopt has not moved past it yet.
                if (optopt && (std::isdigit(optopt) || optopt == '.'))
                    for (const int at : {optind, optind - 1})
                        if (at < vector.count() && looksNegative(vector.vector()[at]))
                            return ToolInvocationError{"'" + std::string(vector.vector()[at]) +
                                                       "': the number must be positive"};
                if (word.rfind("--", 0) != 0)
                    return ToolInvocationError{"unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"};
                // A known flag given a value ("--json=yes") sets optopt.
                if (optopt)
                    return ToolInvocationError{"option '" + word.substr(0, word.find('=')) + "' takes no value"};
                if (const auto candidates = abbreviated(table, word.substr(2, word.find('=') - 2));
                    candidates.size() > 1) {
                    std::string listed;
                    for (const auto& name : candidates)
                        listed += (listed.empty() ? "--" : ", --") + name;
                    return ToolInvocationError{"option '" + word.substr(0, word.find('=')) + "' is ambiguous (" +
                                               listed + ")"};
                }
                return ToolInvocationError{"unknown option '" + word.substr(0, word.find('=')) + "'"};
            default: {
                const auto& option = command->options[static_cast<std::size_t>(found - optionOwn)];
                // "--db=" is a slip, not a choice: no option reads an empty
                // value as a path, a name or "not given".
                if (option.kind != ToolOption::Kind::flag && *optarg == '\0')
                    return ToolInvocationError{"option '--" + std::string(option.name) + "' has an empty value"};
                // Without the folder a relative path would read as missing.
                if (workingFolder.empty() && relativePath(option, optarg)) {
                    const auto folder = kit::workingFolder();
                    return ToolInvocationError{
                        folder ? std::string("the working folder cannot be read") : folder.error(), exitFailure};
                }
                invocation.options.given.emplace_back(
                    option.name,
                    option.kind == ToolOption::Kind::flag ? "" : invocationValue(option, optarg, workingFolder));
            }
        }
    }
    dashes = optind > 1 && std::string_view(vector.vector()[optind - 1]) == "--";
    for (int at = optind; at < vector.count(); ++at)
        (dashes ? afterDashes : plain).push_back(vector.vector()[at]);
    return std::nullopt;
}

}  // namespace

std::variant<ToolInvocation, ToolInvocationError> readToolInvocation(const std::vector<std::string>& words,
                                                                     const std::filesystem::path& workingFolder) {
    ToolInvocation invocation;
    ToolCommand::Arguments head;
    // "--" before the subcommand ends the options for good: its words are
    // not read for options again.
    bool optionsEnded = false;
    {
        ToolCommand::Arguments afterDashes;
        if (auto error = readInvocationPass(words, nullptr, workingFolder, invocation, head, afterDashes, optionsEnded))
            return *error;
        head.insert(head.end(), afterDashes.begin(), afterDashes.end());
    }
    if (head.empty()) return invocation;
    invocation.command = findToolCommand(head.front());
    if (!invocation.command) return ToolInvocationError{"unknown subcommand '" + head.front() + "'; see pellucor help"};

    ToolCommand::Arguments plain, afterDashes;
    bool dashes = false;
    const std::vector<std::string> rest(head.begin() + 1, head.end());
    if (optionsEnded) {
        // A command's own "--" still parts its words from the command it runs.
        const auto split = invocation.command->passesCommand ? std::find(rest.begin(), rest.end(), "--") : rest.end();
        plain.assign(rest.begin(), split);
        dashes = split != rest.end();
        if (dashes) afterDashes.assign(split + 1, rest.end());
    } else if (auto error = readInvocationPass(rest, invocation.command, workingFolder, invocation, plain, afterDashes,
                                               dashes)) {
        return *error;
    }
    if (invocation.help) return invocation;
    if (invocation.options.watch && !invocation.command->watches)
        return ToolInvocationError{std::string(invocation.command->name) + " has nothing to watch"};
    if (const auto& verbs = invocation.command->changingVerbs;
        invocation.options.watch && !plain.empty() &&
        std::find(verbs.begin(), verbs.end(), plain.front()) != verbs.end())
        return ToolInvocationError{std::string(invocation.command->name) + " " + plain.front() +
                                   " changes something and has nothing to watch"};
    // Refused before anything runs, rather than stored with U+FFFD or left
    // half done when its state cannot be written.
    const bool commandFollows = dashes && invocation.command->passesCommand;
    if (invocation.command->titled) {
        const auto invalid = [](const std::string& word) { return !platform::isWellFormedUtf8(word); };
        if (std::any_of(plain.begin(), plain.end(), invalid) ||
            (!commandFollows && std::any_of(afterDashes.begin(), afterDashes.end(), invalid)))
            return ToolInvocationError{"the title is not valid UTF-8"};
    }
    invocation.arguments = plain;
    if (commandFollows) invocation.arguments.push_back("--");
    invocation.arguments.insert(invocation.arguments.end(), afterDashes.begin(), afterDashes.end());
    return invocation;
}

}  // namespace pellucor::kit
