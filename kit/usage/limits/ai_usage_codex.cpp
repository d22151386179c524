/*
 * Locates the Codex command, prepares an environment for running it, and turns rate-limit JSON
 * into a usage report. The same conversion serves two spellings of the keys, chosen by a flag. The
 * log reader picks a session file, reads its end or what was added since the last call, and
 * searches the complete lines from newest to oldest for usable limits. Its path, offset and report
 * last between calls: the offset belongs to the path and must be reset with it, and a stored
 * report gives way only to one at least as recent.
 */
#include "kit/usage/limits/ai_usage_codex.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "kit/usage/limits/ai_usage_status_line.h"
#include "kit/usage/limits/ai_usage_text.h"
#include "kit/usage/model/ai_usage_json.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace pellucor::kit {

using platform::Date;

namespace {

// Entries of a folder not beginning with "."; none when it cannot be listed.
std::optional<std::vector<std::string>> listing(const std::string& folder, bool hidden) {
    // With hidden set, dot names are listed too, though never "." and "..". The names come in
    // whatever order readdir gives, so callers must pick the greatest or newest themselves.
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!hidden && name[0] == '.') continue;
        names.push_back(name);
    }
    closedir(directory);
    return names;
}

// "20.10.0" after "20.9.0": runs of digits compare as numbers.
bool numericallyGreater(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            std::string_view runA(a.data() + i, endA - i), runB(b.data() + j, endB - j);
            // Leading zeros are dropped but the last digit is kept, so "007" compares as "7" and
            // "0" stays "0".
            while (runA.size() > 1 && runA[0] == '0')
                runA.remove_prefix(1);
            while (runB.size() > 1 && runB[0] == '0')
                runB.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // as text. No conversion is made, so long runs cannot overflow. For "v20.10.0" and
            // "v20.9.0" the runs "10" and "9" differ in length, and the first is greater.
            if (runA.size() != runB.size()) return runA.size() > runB.size();
            if (runA != runB) return runA > runB;
            i = endA;
            j = endB;
        } else {
            if (a[i] != b[j]) return a[i] > b[j];
            ++i;
            ++j;
        }
    }
    // One name has run out: the one with more left is greater, as "v20.1" is over "v20". Equal
    // names give false.
    return a.size() - i > b.size() - j;
}

const nlohmann::json* column(const nlohmann::json& object, const char* snake, const char* camel, bool camelCase) {
    return AIUsageJSON::member(object, camelCase ? camel : snake);
}

// Turns infinity and NaN into no value, before they can reach a cast or a date.
std::optional<double> finite(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

// The order is the order of preference, since executable() takes the first that can be run: system
// folders first, then the places under the home folder.
std::vector<std::string> AIUsageCodex::candidates(const AIUsageHome& home) {
    std::vector<std::string> list;
    for (const auto& folder : home.systemFolders)
        list.push_back(folder + "/codex");
    for (const char* suffix : {"/.local/bin/codex", "/.npm-global/bin/codex", "/.bun/bin/codex", "/.codex/bin/codex",
                               "/.volta/bin/codex", "/Library/pnpm/codex", "/.local/share/pnpm/codex"}) {
        list.push_back(home.home + suffix);
    }
    return list;
}

std::optional<std::string> AIUsageCodex::executable(const AIUsageHome& home) {
    for (const auto& candidate : candidates(home)) {
        if (aiUsageIsExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

// A sessions folder is enough even when no executable is found, because the logs can be read
// without the command.
bool AIUsageCodex::isInstalled(const AIUsageHome& home) {
    return executable(home) || aiUsageExists(home / ".codex/sessions");
}

// Takes the greatest name as text, which is the latest only for names of equal width: "10" is over
// "09" but not over "9".
std::optional<std::string> AIUsageCodex::lastChild(const std::string& folder) {
    const auto names = listing(folder, false);
    if (!names || names->empty()) return std::nullopt;
    // Points into names, which must not change while best is in use.
    const std::string* best = &names->front();
    for (const auto& name : *names) {
        if (name > *best) best = &name;
    }
    return folder + "/" + *best;
}

// Goes down three levels by greatest name, then chooses by modification date among the files
// there. Only that one branch is followed; a missing or empty level on it gives none.
std::optional<std::string> AIUsageCodex::newestSessionFile(const AIUsageHome& home) {
    std::string folder = home / ".codex/sessions";
    for (int level = 0; level < 3; ++level) {
        const auto child = lastChild(folder);
        if (!child) return std::nullopt;
        folder = *child;
    }
    const auto names = listing(folder, true);
    if (!names) return std::nullopt;
    std::optional<std::string> best;
    Date bestDate = Date::distantPast();
    for (const auto& name : *names) {
        // The name must be longer than the suffix, so a file called just ".jsonl" does not count.
        if (name.size() <= 6 || name.compare(name.size() - 6, 6, ".jsonl") != 0) continue;
        const std::string path = folder + "/" + name;
        const Date date = modificationDate(path).value_or(Date::distantPast());
        // The first file is taken even without a date; after that only a strictly newer one
        // replaces it.
        if (!best || date > bestDate) {
            best = path;
            bestDate = date;
        }
    }
    return best;
}

std::optional<Date> AIUsageCodex::modificationDate(const std::string& path) {
    return AIUsageStatusLine::modificationDate(path);
}

std::map<std::string, std::string> AIUsageCodex::processEnvironment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        // Splits at the first "=", so "A=b=c" gives "b=c" for "A". Entries without one are left
        // out, and emplace keeps the first of repeated names.
        if (equals != std::string::npos) environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

// Puts the usual install folders ahead of the inherited PATH, so that they are searched first. The
// map is taken by value, and the caller's copy is not changed.
std::map<std::string, std::string> AIUsageCodex::childEnvironment(const AIUsageHome& home,
                                                                  std::map<std::string, std::string> environment) {
    std::vector<std::string> folders{"/opt/homebrew/bin", "/usr/local/bin"};
    for (const char* suffix : {"/.local/bin", "/.volta/bin", "/.bun/bin", "/.npm-global/bin"}) {
        folders.push_back(home.home + suffix);
    }
    // Only the highest installed version is added; plain text order would put "v9" over "v20".
    const std::string node = home / ".nvm/versions/node";
    if (const auto names = listing(node, true); names && !names->empty()) {
        const std::string* best = &names->front();
        for (const auto& name : *names) {
            if (numericallyGreater(name, *best)) best = &name;
        }
        folders.push_back(node + "/" + *best + "/bin");
    }
    const auto inherited = environment.find("PATH");
    const std::string path = inherited == environment.end() ? "/usr/bin:/bin:/usr/sbin:/sbin" : inherited->second;
    std::size_t start = 0;
    // Empty parts are dropped, as they would mean the current folder. For "a::b" the parts start
    // at 0, 2 and 3: "a" is added, the empty one is not, then "b"; start becomes 5, past the size
    // of 4, and the loop ends.
    while (start <= path.size()) {
        const std::size_t colon = std::min(path.find(':', start), path.size());
        if (colon > start) folders.push_back(path.substr(start, colon - start));
        start = colon + 1;
    }
    std::string joined;
    for (const auto& folder : folders)
        joined += (joined.empty() ? "" : ":") + folder;
    environment["PATH"] = joined;
    return environment;
}

// Exact names are tried before the looser tests, and the "ent" prefix before "business", so an
// identifier fitting both is Enterprise. An unrecognised one gives none rather than its raw text.
std::optional<std::string> AIUsageCodex::planName(const std::string& identifier) {
    const std::string id = aiUsageLowercased(identifier);
    if (id == "free") return "Free";
    if (id == "go") return "Go";
    if (id == "plus") return "Plus";
    if (id == "pro" || id == "prolite" || id == "promax") return "Pro";
    if (id == "team") return "Team";
    if (id == "edu" || id == "edu_plus" || id == "edu_pro") return "Edu";
    if (id == "unknown" || id.empty()) return std::nullopt;
    if (id.rfind("ent", 0) == 0) return "Enterprise";
    if (id.find("business") != std::string::npos) return "Business";
    return std::nullopt;
}

// Tolerates missing parts: a window without a numeric usage is left out, while a missing length or
// reset only leaves that field unset.
AIUsageReport AIUsageCodex::report(const nlohmann::json& rateLimits, std::optional<Date> asOf,
                                   AIUsageReport::Source source, bool camelCase) {
    AIUsageReport report = AIUsageReport::placeholder(AIUsageTool::codex);
    report.asOf = asOf;
    report.source = source;
    if (const auto* plan = column(rateLimits, "plan_type", "planType", camelCase); plan && plan->is_string()) {
        report.plan = planName(plan->get<std::string>());
    }
    for (const char* key : {"primary", "secondary"}) {
        const auto* window = AIUsageJSON::member(rateLimits, key);
        if (window == nullptr || !window->is_object()) continue;
        const auto used = AIUsageJSON::number(column(*window, "used_percent", "usedPercent", camelCase));
        if (!used) continue;
        AIUsageLimit limit;
        limit.used = *used;
        // A length that is no finite number fitting 64 bits counts as none.
        if (const auto minutes =
                finite(AIUsageJSON::number(column(*window, "window_minutes", "windowDurationMins", camelCase)));
            minutes && std::fabs(*minutes) < 1e15) {
            // The bound of 1e15 is well within 64 bits, which keeps the cast defined; a fraction
            // is cut off, so 299.9 becomes 299.
            limit.windowMinutes = static_cast<std::int64_t>(std::trunc(*minutes));
        }
        const auto resets = finite(AIUsageJSON::number(column(*window, "resets_at", "resetsAt", camelCase)));
        const auto resetsIn =
            finite(AIUsageJSON::number(column(*window, "resets_in_seconds", "resetsInSeconds", camelCase)));
        // An absolute time wins. A relative one counts from asOf, and without asOf it cannot be
        // placed.
        if (resets) {
            limit.resetsAt = Date::fromUnixTime(*resets);
        } else if (resetsIn && asOf) {
            limit.resetsAt = *asOf + *resetsIn;
        }
        // An untouched window is told by its reset lying about a full length ahead. With 300
        // minutes, or 18000 s, a reset 17950 s after asOf is 50 s off and passes; one 17000 s
        // after is 1000 s off and does not. Logged reports never get this mark.
        limit.notStarted = source == AIUsageReport::Source::live && limit.used < 0.5 && limit.windowMinutes &&
                           limit.resetsAt && asOf &&
                           std::fabs((*limit.resetsAt - *asOf) - static_cast<double>(*limit.windowMinutes) * 60) < 120;
        report.limits.push_back(std::move(limit));
    }
    if (const auto* credits = AIUsageJSON::member(rateLimits, "credits"); credits && credits->is_object()) {
        const auto* any = column(*credits, "has_credits", "hasCredits", camelCase);
        // Without an explicit true nothing is said of credits; otherwise "unlimited" takes
        // precedence over a balance.
        if (any && any->is_boolean() && any->get<bool>()) {
            const auto* unlimited = AIUsageJSON::member(*credits, "unlimited");
            const auto* balance = AIUsageJSON::member(*credits, "balance");
            if (unlimited && unlimited->is_boolean() && unlimited->get<bool>()) {
                report.credits = "Unlimited";
            } else if (balance && balance->is_string()) {
                report.credits = balance->get<std::string>();
            }
        }
    }
    return report;
}

// The changed path is a hint: it must be a ".jsonl" path that begins with the sessions folder,
// otherwise the current file is used, or the newest one if that is gone. Returning early leaves
// the stored report as it was.
void AIUsageCodexLog::refresh(const std::optional<std::string>& changedPath, const AIUsageHome& home) {
    const std::string sessions = home / ".codex/sessions";
    std::optional<std::string> candidate;
    if (changedPath && changedPath->size() > 6 && changedPath->compare(changedPath->size() - 6, 6, ".jsonl") == 0 &&
        changedPath->rfind(sessions, 0) == 0) {
        if (changedPath == path) {
            candidate = changedPath;
        } else {
            const Date changed = AIUsageCodex::modificationDate(*changedPath).value_or(Date::distantPast());
            const Date current =
                path ? AIUsageCodex::modificationDate(*path).value_or(Date::distantPast()) : Date::distantPast();
            // A file at least as recent takes over, which stops a late change in an older session
            // from displacing the current one. A current file that has vanished counts as the
            // distant past and gives way.
            if (changed >= current) candidate = changedPath;
        }
    }
    if (!candidate) candidate = path;
    if (!candidate || !aiUsageExists(*candidate)) {
        candidate = AIUsageCodex::newestSessionFile(home);
        if (!candidate) return;
    }
    if (candidate != path) {
        path = candidate;
        // The offset was a position in the previous file and means nothing in this one.
        offset = 0;
    }
    // O_NONBLOCK keeps the open from waiting should the path be a pipe, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) {
        offset = 0;
        close(fd);
        return;
    }
    const auto size = static_cast<std::uint64_t>(end);
    // The comparison comes first because the unsigned subtraction would wrap for a file shorter
    // than the tail.
    const std::uint64_t tailStart = size > tail ? size - tail : 0;
    std::uint64_t start = offset;
    // A file smaller than the offset was cut or rewritten, so its tail is read afresh. A first
    // read, or a gap larger than catchUp, starts at the tail too, which bounds the amount read.
    if (size < offset) {
        offset = 0;
        start = tailStart;
    } else if (offset == 0 || size - offset > catchUp) {
        start = tailStart;
    }
    if (start >= size) {
        close(fd);
        return;
    }
    std::string bytes(size - start, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(start + got));
        // An interrupted read is tried again. Another error leaves the offset untouched, so the
        // next call covers the same bytes.
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            close(fd);
            return;
        }
        // The file became shorter since its size was taken; what was read is still used.
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    close(fd);
    bytes.resize(got);
    const std::size_t lastFeed = bytes.rfind('\n');
    // No complete line yet; the offset stays, and the next call can read the piece once it is
    // finished.
    if (lastFeed == std::string::npos) return;
    // Stops after the last line feed, leaving an unfinished line for later. If "ab\ncd" is read
    // from 100, the feed is at 2 and the offset becomes 103, where "cd" begins.
    offset = start + lastFeed + 1;
    std::size_t lineEnd = lastFeed;
    while (true) {
        // Walks backwards, so the newest line is tried first. At lineEnd 0 the subtraction would
        // wrap and search the whole buffer, hence the test.
        const std::size_t previous = lineEnd == 0 ? std::string::npos : bytes.rfind('\n', lineEnd - 1);
        const std::size_t lineStart = previous == std::string::npos ? 0 : previous + 1;
        const std::string_view line(bytes.data() + lineStart, lineEnd - lineStart);
        // Cheap text tests spare most lines the decoding. They only show that the words occur
        // somewhere, so the structure is checked again below.
        if (!line.empty() && line.size() <= 65535 && line.find("\"rate_limits\"") != std::string_view::npos &&
            line.find("\"token_count\"") != std::string_view::npos) {
            const auto decoded = nlohmann::json::parse(line, nullptr, false);
            const auto* payload = AIUsageJSON::member(decoded, "payload");
            const auto* type = payload ? AIUsageJSON::member(*payload, "type") : nullptr;
            const auto* limits = payload ? AIUsageJSON::member(*payload, "rate_limits") : nullptr;
            if (type && type->is_string() && type->get<std::string>() == "token_count" && limits &&
                limits->is_object()) {
                const auto* stamp = AIUsageJSON::member(decoded, "timestamp");
                std::optional<Date> asOf;
                if (stamp && stamp->is_string()) asOf = AIUsageJSON::isoDate(stamp->get<std::string>());
                // A line without a readable timestamp is dated by the file's last change.
                if (!asOf) asOf = AIUsageCodex::modificationDate(*path);
                auto found = AIUsageCodex::report(*limits, asOf, AIUsageReport::Source::log, false);
                // Limits that hold no usable window do not end the search; an older line may still
                // have one.
                if (!found.limits.empty()) {
                    const Date stored = report && report->asOf ? *report->asOf : Date::distantPast();
                    // An equal date also replaces the report. The search ends either way, since
                    // the lines still ahead are earlier in the file.
                    if (found.asOf.value_or(Date::distantPast()) >= stored) report = std::move(found);
                    return;
                }
            }
        }
        // The first line has been tried; going on would take 1 from 0 and wrap.
        if (lineStart == 0) return;
        lineEnd = lineStart - 1;
    }
}

}  // namespace pellucor::kit
