#pragma once

// A shell command the user defines, and the record of one of its runs: the
// plain values the runner, the Terminal hand-off and the applications that
// store them share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/shared/shared_json.h"
#include "layout/raw_value_enum.h"
#include "platform/foundation/date.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

struct ShellCommand {
    static constexpr const char* defaultSymbol = "terminal";
    static constexpr double defaultTimeLimit = 600;

    platform::UUID id;
    std::string name;
    std::string symbol = defaultSymbol;
    // Run exactly as stored.
    std::string command;
    // As the user typed it; "~" forms allowed, may be blank.
    std::string folder = "~";
    // Kept for the application that presents the commands.
    bool runsInTerminal = false;
    bool asksFirst = false;
    double timeLimit = defaultTimeLimit;

    // `name` trimmed, or "Untitled".
    std::string title() const;
    bool hasCommand() const;
    // The working folder, "~" expanded, without a trailing "/".
    std::string folderPath() const;

    Json toJson() const;
    // Needs `id`; missing or null members take their defaults, members of
    // another type fail.
    static std::optional<ShellCommand> fromJson(const Json& json);
    friend bool operator==(const ShellCommand&, const ShellCommand&) = default;
};

enum class ShellCommandOutcomeCase : std::uint8_t {
    succeeded,
    failed,
    stopped,
    timedOut,
    couldNotStart,
    openedInTerminal
};

class ShellCommandOutcome : public RawValueEnum<ShellCommandOutcome, ShellCommandOutcomeCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum ShellCommandOutcomeCase;
    static constexpr auto rawValues = rawValueTable<ShellCommandOutcomeCase>({
        {succeeded, "succeeded"},
        {failed, "failed"},
        {stopped, "stopped"},
        {timedOut, "timedOut"},
        {couldNotStart, "couldNotStart"},
        {openedInTerminal, "openedInTerminal"},
    });
};

struct ShellCommandResult {
    using Outcome = ShellCommandOutcome;

    Outcome outcome = Outcome::succeeded;
    // None when no process ran.
    std::optional<std::int32_t> exitCode;
    platform::Date started;
    platform::Date ended;
    // Standard output and error as they arrived, cleaned.
    std::string output;
    bool outputTrimmed = false;
    std::string lastLine;

    // `lastLine` none: the last line of the output, at most 160 characters.
    static ShellCommandResult make(Outcome outcome, std::optional<std::int32_t> exitCode, platform::Date started,
                                   platform::Date ended, std::string output, bool outputTrimmed,
                                   std::optional<std::string> lastLine = std::nullopt);

    // Seconds; 0 when negative or not a number.
    double duration() const;
    // "0.3s", "1m 15s"… as the locale (ICU's default when none) writes them.
    std::string durationText(const char* locale = nullptr) const;

    Json toJson() const;
    static std::optional<ShellCommandResult> fromJson(const Json& json);
    friend bool operator==(const ShellCommandResult&, const ShellCommandResult&) = default;
};

// `~` and `~user` at the start of a path become that user's home folder.
std::string expandedTilde(std::string_view path);

}  // namespace pellucor::kit
