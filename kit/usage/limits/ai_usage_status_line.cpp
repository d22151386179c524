/*
 * Finds out whether Claude Code's settings run the bridge script, and turns decoded limits JSON
 * into a report. state gets the configured command through currentCommand, which has command pick
 * it out of the settings with a scanner, and looks at the script and the seen file only if that
 * command names the script. report works apart from this, on JSON its caller has already decoded.
 * Nothing is kept between calls, so each call to state reads the settings afresh.
 */
#include "kit/usage/limits/ai_usage_status_line.h"

#include <sys/stat.h>

#include <array>

#include "kit/usage/limits/ai_usage_text.h"
#include "kit/usage/model/ai_usage_json.h"
#include "kit/usage/model/ai_usage_json_scanner.h"
#include "platform/foundation/files.h"

namespace pellucor::kit::AIUsageStatusLine {

using platform::Date;

namespace {

constexpr std::size_t largestSettings = 16 << 20;

struct LimitRow {
    const char* member;
    std::optional<std::int64_t> windowMinutes;
    std::optional<std::string> name;
};

// The order here is the order of the limits in the report. Windows are in minutes: 5 × 60 = 300
// and 7 × 24 × 60 = 10080. The last row has no window, so it carries a name instead.
const std::array<LimitRow, 3> limitRows{{
    {"five_hour", 300, std::nullopt},
    {"seven_day", 10080, std::nullopt},
    {"spend_limit", std::nullopt, "Spend limit"},
}};

std::string inFolder(const AIUsageHome& home, const char* name) { return folder(home) + "/" + name; }

// Puts the quotes back around the scanned text and lets the JSON parser decode the escapes. If
// that fails, only the backslash before a slash is dropped and everything else stays as written:
// \x\/y becomes \x/y.
std::string unescaped(const std::string& candidate) {
    const auto decoded = nlohmann::json::parse("\"" + candidate + "\"", nullptr, false);
    if (decoded.is_string()) return decoded.get<std::string>();
    std::string out;
    for (std::size_t index = 0; index < candidate.size(); ++index) {
        if (candidate[index] == '\\' && index + 1 < candidate.size() && candidate[index + 1] == '/') continue;
        out += candidate[index];
    }
    return out;
}

}  // namespace

std::string folder(const AIUsageHome& home) { return home.applicationSupport + "/Pellucor Vesk"; }
std::string scriptURL(const AIUsageHome& home) { return inFolder(home, "claude-statusline.sh"); }
std::string limitsURL(const AIUsageHome& home) { return inFolder(home, "claude-limits.json"); }
std::string seenURL(const AIUsageHome& home) { return inFolder(home, "claude-statusline-seen"); }
std::string previousJSONURL(const AIUsageHome& home) { return inFolder(home, "claude-statusline-previous.json"); }
std::string previousURL(const AIUsageHome& home) { return inFolder(home, "claude-statusline-previous"); }
std::string settingsURL(const AIUsageHome& home) { return home / ".claude/settings.json"; }
std::string backupURL(const AIUsageHome& home) { return home / ".claude/settings.json.pellucor-backup"; }

std::optional<std::string> command(std::string_view settings) {
    AIUsageJSONScanner scanner(settings);
    if (!scanner.enterObject()) return std::nullopt;
    // Each later match assigns it again, so with duplicate keys the last string value decides.
    // What was found before the scan breaks off is still returned.
    std::optional<std::string> candidate;
    bool readable = true;
    while (readable) {
        const auto key = scanner.nextKey();
        if (!key) break;
        scanner.skipWhitespace();
        // Looks at the next byte without consuming it, so a value of another kind can still be
        // skipped whole below.
        const bool object = !scanner.atEnd() && scanner.bytes()[scanner.position()] == '{';
        if (scanner.keyIs(*key, "statusLine") && object) {
            if (scanner.enterObject()) {
                while (true) {
                    const auto inner = scanner.nextKey();
                    if (!inner) {
                        // Ends the outer loop too: the scanner has stopped inside the nested
                        // object, where a comma would not separate top-level members.
                        readable = false;
                        break;
                    }
                    scanner.skipWhitespace();
                    const bool text = !scanner.atEnd() && scanner.bytes()[scanner.position()] == '"';
                    if (scanner.keyIs(*inner, "command") && text) {
                        const auto value = scanner.scanString();
                        if (!value) {
                            readable = false;
                            break;
                        }
                        candidate = aiUsageValidText(scanner.text(*value));
                    } else if (!scanner.skipValue()) {
                        readable = false;
                        break;
                    }
                    if (!scanner.nextComma()) break;
                }
            }
        } else if (!scanner.skipValue()) {
            break;
        }
        if (readable && !scanner.nextComma()) break;
    }
    if (!candidate) return std::nullopt;
    return unescaped(*candidate);
}

std::optional<std::string> currentCommand(const AIUsageHome& home) {
    const auto bytes = platform::readFile(settingsURL(home), largestSettings);
    if (!bytes || bytes->empty()) return std::nullopt;
    return command(*bytes);
}

// Searches for the path instead of comparing the whole command, so one that runs the script
// through a shell or adds arguments also counts. No command counts as not ours.
bool isOurs(const std::optional<std::string>& command, const AIUsageHome& home) {
    return command && command->find(scriptURL(home)) != std::string::npos;
}

AIUsageStatusLineState state(const AIUsageHome& home) {
    AIUsageStatusLineState state;
    // Without our command the default state is returned, and neither the script nor the seen file
    // is looked at.
    if (!isOurs(currentCommand(home), home)) return state;
    state.connected = true;
    state.scriptMissing = !aiUsageIsExecutableFile(scriptURL(home));
    state.seen = modificationDate(seenURL(home));
    return state;
}

bool isWorking(const AIUsageHome& home) { return state(home).isWorking(); }

// Follows links, and gives nothing on any failure of stat, not just for a missing file. The
// nanoseconds are kept as a fraction, 500,000,000 becoming 0.5 s, so two writes within one second
// can still give different dates.
std::optional<Date> modificationDate(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return Date::fromUnixTime(static_cast<double>(status.st_mtim.tv_sec) +
                              static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

AIUsageReport report(const nlohmann::json& limits, Date asOf) {
    AIUsageReport report = AIUsageReport::placeholder(AIUsageTool::claude);
    report.asOf = asOf;
    report.source = AIUsageReport::Source::statusLine;
    for (const auto& row : limitRows) {
        const auto* member = AIUsageJSON::member(limits, row.member);
        // Each row stands alone: one that is missing, is not an object or has no usable percentage
        // is left out and the others still count. A "five_hour" object with 42 used gives a limit
        // of 42 over 300 minutes. If no row fits, the report still carries its date and source.
        if (member == nullptr || !member->is_object()) continue;
        const auto used = AIUsageJSON::number(AIUsageJSON::member(*member, "used_percentage"));
        if (!used) continue;
        AIUsageLimit limit;
        limit.used = *used;
        limit.windowMinutes = row.windowMinutes;
        limit.name = row.name;
        limit.resetsAt = AIUsageJSON::date(AIUsageJSON::member(*member, "resets_at"));
        report.limits.push_back(std::move(limit));
    }
    return report;
}

}  // namespace pellucor::kit::AIUsageStatusLine
