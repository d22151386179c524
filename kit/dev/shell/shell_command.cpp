/*
 * Holds the value side of a user's shell command: JSON in both directions, the title, the working
 * folder and the text for how long a run took. Reading is all or nothing, so one member of the
 * wrong type rejects the record. A stored command needs nothing but its id, while a stored result
 * must carry each member except the exit code. Folder text runs from folderPath through
 * expandedTilde to the home folder lookup, and a run's length goes from duration through
 * durationText to ICU.
 */
#include "kit/dev/shell/shell_command.h"

#include <pwd.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numfmt.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kit/dev/shell/shell_command_output.h"
#include "kit/shared/text_rules.h"

namespace pellucor::kit {

namespace {

// A member that is missing or null takes the default; one of another type
// fails the whole record.
template <typename T>
bool readMember(const Json& json, const char* key, T& into) {
    const Json& value = member(json, key);
    if (value.is_null()) return true;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) return false;
        into = value.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) return false;
        into = value.get<bool>();
    } else {
        // Types other than string and bool come here. An integer such as 600 counts as a number
        // too and is widened to double.
        if (!value.is_number()) return false;
        into = value.get<double>();
    }
    return true;
}

std::string homeFolder(const char* user) {
    // A null user means the current one. A non-empty HOME wins then, and the password database is
    // asked by uid when HOME is unset or empty. A named user goes straight to the database, since
    // HOME says nothing about other accounts.
    if (!user) {
        if (const char* home = std::getenv("HOME"); home && *home) return home;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The strings of the entry point into this buffer, so the home folder has to be copied out
    // before it goes away. An entry too big for 16 KiB makes the call fail, which ends as an empty
    // result.
    std::vector<char> buffer(16384);
    const int failed = user ? ::getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found)
                            : ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // An unknown user is not an error to these calls: they return 0 and leave found null, so both
    // have to be checked.
    return failed == 0 && found && found->pw_dir ? found->pw_dir : "";
}

std::string formatted(const std::vector<icu::Measure>& measures, const char* locale) {
    UErrorCode error = U_ZERO_ERROR;
    const icu::Locale chosen = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    icu::MeasureFormat format(chosen, UMEASFMT_WIDTH_NARROW, error);
    // No measures gives empty text, the same as an ICU failure.
    if (U_FAILURE(error) || measures.empty()) return {};
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, error);
    std::string utf8;
    if (U_SUCCESS(error)) text.toUTF8String(utf8);
    return utf8;
}

}  // namespace

// For "~build/src" the slash is at 6, so the user is the 5 characters "build" and "/src" is put
// after that user's home. "~" and "~/src" leave the user empty, which asks for the current user's
// home.
std::string expandedTilde(std::string_view path) {
    if (!path.starts_with('~')) return std::string(path);
    const size_t slash = path.find('/');
    const std::string user(path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
    const std::string home = homeFolder(user.empty() ? nullptr : user.c_str());
    // With no home to be found the path stays as typed, tilde included, so a later check of the
    // folder fails with a text the user recognises.
    if (home.empty()) return std::string(path);
    return home + std::string(slash == std::string_view::npos ? "" : path.substr(slash));
}

std::string ShellCommand::title() const {
    std::string trimmed = trimmedWhitespaceAndNewlines(name);
    return trimmed.empty() ? "Untitled" : trimmed;
}

bool ShellCommand::hasCommand() const { return !isBlankText(command); }

std::string ShellCommand::folderPath() const {
    std::string typed = trimmedWhitespaceAndNewlines(folder);
    std::string path = expandedTilde(typed.empty() ? "~" : typed);
    // "/tmp//" becomes "/tmp". The size check keeps the root folder "/" from shrinking to nothing.
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

Json ShellCommand::toJson() const {
    return {{"id", id.uuidString()},  {"name", name},          {"symbol", symbol},
            {"command", command},     {"folder", folder},      {"runsInTerminal", runsInTerminal},
            {"asksFirst", asksFirst}, {"timeLimit", timeLimit}};
}

std::optional<ShellCommand> ShellCommand::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto id = uuidFromJson(member(json, "id"));
    if (!id) return std::nullopt;
    // The fields start at their declared defaults, which is what lets readMember leave a missing
    // member alone.
    ShellCommand command;
    command.id = *id;
    // The first member of a wrong type ends the chain, and the half-filled command is dropped
    // rather than returned.
    if (!readMember(json, "name", command.name) || !readMember(json, "symbol", command.symbol) ||
        !readMember(json, "command", command.command) || !readMember(json, "folder", command.folder) ||
        !readMember(json, "runsInTerminal", command.runsInTerminal) ||
        !readMember(json, "asksFirst", command.asksFirst) || !readMember(json, "timeLimit", command.timeLimit))
        return std::nullopt;
    return command;
}

ShellCommandResult ShellCommandResult::make(Outcome outcome, std::optional<std::int32_t> exitCode,
                                            platform::Date started, platform::Date ended, std::string output,
                                            bool outputTrimmed, std::optional<std::string> lastLine) {
    // Has to come before the return, which moves the output away. A last line that was passed in
    // is kept even when empty; the output is searched when none was given.
    std::string line = lastLine ? std::move(*lastLine) : ShellCommandOutput::lastLine(output, 160);
    return {outcome, exitCode, started, ended, std::move(output), outputTrimmed, std::move(line)};
}

double ShellCommandResult::duration() const {
    const double seconds = ended - started;
    // Guards against a clock set back during the run, where the end lies before the start, and
    // against a NaN, which fails both tests.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

// Runs under 10 seconds show one decimal; longer ones show whole units, at most two of them. Text
// is empty when ICU fails.
std::string ShellCommandResult::durationText(const char* locale) const {
    const double raw = ended - started;
    const double seconds = std::round(duration() * 1000) / 1000;  // whole milliseconds, halves away from zero
    std::vector<icu::Measure> measures;
    UErrorCode error = U_ZERO_ERROR;
    // Tests the unrounded difference, so 9.96 s stays in this branch although it reads as 10.0.
    // The negated form also catches NaN, which duration() has made 0. As an example of the tie
    // rule, 0.25 s gives 2.5 tenths, then 2, and shows as 0.2.
    if (!(raw >= 10)) {
        // One decimal, ties to even.
        const double tenths = std::nearbyint(seconds * 10) / 10;
        // The measure adopts the unit object made here, so nothing deletes it separately.
        measures.emplace_back(icu::Formattable(tenths), icu::MeasureUnit::createSecond(error), error);
        UErrorCode formatError = U_ZERO_ERROR;
        const icu::Locale chosen = locale ? icu::Locale(locale) : icu::Locale::getDefault();
        std::unique_ptr<icu::NumberFormat> number(icu::NumberFormat::createInstance(chosen, formatError));
        if (U_FAILURE(formatError)) return {};
        // Equal minimum and maximum keep the decimal on round values: 2 s shows as 2.0.
        number->setMinimumFractionDigits(1);
        number->setMaximumFractionDigits(1);
        // The measure format takes ownership of the number format, hence the release.
        icu::MeasureFormat format(chosen, UMEASFMT_WIDTH_NARROW, number.release(), formatError);
        icu::UnicodeString text;
        icu::FieldPosition position;
        format.formatMeasures(measures.data(), 1, text, position, formatError);
        std::string utf8;
        if (U_SUCCESS(formatError)) text.toUTF8String(utf8);
        return utf8;
    }
    // Drops the fraction left after the rounding to milliseconds: 75.9 s counts as 75, but 59.9996
    // s was already rounded to 60 and shows as one minute.
    auto whole = static_cast<std::int64_t>(seconds);
    const std::int64_t parts[] = {whole / 3600, whole / 60 % 60, whole % 60};
    // The largest unit shown and the one below it, zero values hidden.
    const int first = parts[0] != 0 ? 0 : parts[1] != 0 ? 1 : 2;
    // 3725 s splits into 1, 2 and 5; hours and minutes are shown and the 5 seconds dropped. 3605 s
    // splits into 1, 0 and 5 and shows the hour alone. An infinite difference has become 0 by now,
    // so no measure is added and the text is empty.
    for (int unit = first; unit < 3 && unit < first + 2; ++unit) {
        if (parts[unit] == 0) continue;
        icu::MeasureUnit* made = unit == 0   ? icu::MeasureUnit::createHour(error)
                                 : unit == 1 ? icu::MeasureUnit::createMinute(error)
                                             : icu::MeasureUnit::createSecond(error);
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(parts[unit])), made, error);
    }
    return formatted(measures, locale);
}

Json ShellCommandResult::toJson() const {
    Json json = {{"outcome", std::string(outcome.rawValue())},
                 {"started", dateJson(started)},
                 {"ended", dateJson(ended)},
                 {"output", output},
                 {"outputTrimmed", outputTrimmed},
                 {"lastLine", lastLine}};
    // Left out when there is none, which fromJson reads back as no code.
    if (exitCode) json["exitCode"] = *exitCode;
    return json;
}

std::optional<ShellCommandResult> ShellCommandResult::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const Json& outcomeJson = member(json, "outcome");
    // A value that is not a string becomes none here and is rejected with the other required
    // members below.
    auto outcome = outcomeJson.is_string() ? Outcome::fromRawValue(outcomeJson.get<std::string>()) : std::nullopt;
    auto started = dateFromJson(member(json, "started"));
    auto ended = dateFromJson(member(json, "ended"));
    auto output = stringFromJson(member(json, "output"));
    auto trimmed = booleanFromJson(member(json, "outputTrimmed"));
    auto lastLine = stringFromJson(member(json, "lastLine"));
    if (!outcome || !started || !ended || !output || !trimmed || !lastLine) return std::nullopt;
    std::optional<std::int32_t> exitCode;
    const Json& code = member(json, "exitCode");
    // A missing code is fine, but one that is present and malformed fails the record.
    if (!code.is_null()) {
        auto integer = integerFromJson(code);
        // Checked before the narrowing cast: 2147483648 is rejected instead of wrapping to a
        // negative code.
        if (!integer || *integer < INT32_MIN || *integer > INT32_MAX) return std::nullopt;
        exitCode = static_cast<std::int32_t>(*integer);
    }
    return ShellCommandResult{*outcome, exitCode, *started, *ended, *output, *trimmed, *lastLine};
}

}  // namespace pellucor::kit
