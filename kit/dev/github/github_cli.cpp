/*
 * Finds a gh executable, runs it with fixed environment overrides and sorts failures into account
 * states. `call` goes from `locate` through `environment` to `callAt`; a missing tool or a failed
 * start ends there as a state, while a started one comes back as a run even when gh itself failed.
 * The status and error text of such a run are what `classify` takes, and it falls back on
 * `message` when it recognises nothing.
 */
#include "kit/dev/github/github_cli.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "kit/dev/activity/dev_text.h"
#include "kit/shared/text_rules.h"

namespace pellucor::kit {

namespace {

// These are searched for in lower-cased error text, so a phrase with a capital letter in it would
// not match.
constexpr std::array offlinePhrases = {
    "error connecting to",
    "check your internet connection",
    "dial tcp",
    "no such host",
    "network is unreachable",
    "connection refused",
    "connection reset",
    "i/o timeout",
    "tls handshake timeout",
    "timeout awaiting",
    "context deadline exceeded",
};

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // `getpwuid_r` stores the entry's strings in this buffer, so the folder has to be copied into
    // the returned string before the buffer goes. An entry that does not fit makes the call fail,
    // and the result is "/".
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

}  // namespace

const DevTool::Overrides& GitHubCLI::overrides() {
    static const DevTool::Overrides values = {
        {"GH_PROMPT_DISABLED", "1"}, {"GH_NO_UPDATE_NOTIFIER", "1"}, {"NO_COLOR", "1"}};
    return values;
}

std::vector<std::string> GitHubCLI::candidates() {
    const char* path = std::getenv("PATH");
    return candidates(homeFolder(), path ? path : "");
}

std::vector<std::string> GitHubCLI::candidates(const std::string& home, std::string_view searchPath) {
    std::string base = home;
    // Without its trailing slashes "/home/a//" gives "/home/a/bin/gh", the same spelling PATH
    // entries get below, so duplicates are recognised. A home of "/" becomes empty, giving
    // "/bin/gh" instead of "//bin/gh".
    while (base.size() > 1 && base.ends_with('/'))
        base.pop_back();
    if (base == "/") base.clear();
    std::vector<std::string> list = {
        "/opt/homebrew/bin/gh",
        "/usr/local/bin/gh",
        "/opt/local/bin/gh",
        base + "/.local/bin/gh",
        base + "/bin/gh",
        base + "/.nix-profile/bin/gh",
        "/run/current-system/sw/bin/gh",
        "/nix/var/nix/profiles/default/bin/gh",
        base + "/.local/share/mise/shims/gh",
        base + "/.asdf/shims/gh",
        "/usr/bin/gh",
    };
    // Only absolute folders of PATH: a relative one would find whatever
    // lies in the folder we happen to run in.
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string_view::npos) end = searchPath.size();
        std::string folder(searchPath.substr(start, end - start));
        while (folder.size() > 1 && folder.ends_with('/'))
            folder.pop_back();
        // An empty piece of PATH, which shells take for the current folder, fails this test as
        // well and is dropped.
        if (folder.starts_with('/')) {
            std::string candidate = (folder == "/" ? "" : folder) + "/gh";
            // A folder already listed keeps its earlier place: "/usr/bin:/x" adds only "/x/gh",
            // after the fixed entries.
            if (std::find(list.begin(), list.end(), candidate) == list.end()) list.push_back(std::move(candidate));
        }
        start = end + 1;
    }
    return list;
}

std::optional<std::string> GitHubCLI::locate(const GitHubCLISetup& setup) {
    return DevTool::firstExecutable(setup.candidates ? *setup.candidates : candidates());
}

DevTool::Environment GitHubCLI::environment(const GitHubCLISetup& setup) {
    return setup.environment ? DevTool::environment(overrides(), *setup.environment)
                             : DevTool::environment(overrides());
}

// The order of the tests decides mixed cases. A time-out wins over whatever was printed, and
// sign-in failures are looked for before connection phrases, so text with both "HTTP 401" and "i/o
// timeout" counts as signed out.
GitHubAccountState GitHubCLI::classify(std::int32_t status, std::string_view errors, bool timedOut) {
    if (timedOut) return GitHubAccountState::offline();
    // gh exits with 4 when a command needs authentication.
    if (status == 4) return GitHubAccountState::signedOut();
    const std::string lower = lowercased(errors);
    if (lower.find("http 401") != std::string::npos || lower.find("bad credentials") != std::string::npos)
        return GitHubAccountState::signedOut();
    for (const char* phrase : offlinePhrases)
        if (lower.find(phrase) != std::string::npos) return GitHubAccountState::offline();
    // The message is built from the text as gh wrote it, not from the lower-cased copy used for
    // matching.
    return GitHubAccountState::failed(message(errors));
}

std::string GitHubCLI::message(std::string_view errors) {
    std::string line;
    for (const auto& piece : nonEmptyLines(errors)) {
        // A line of blanks trims to nothing and the search goes on; if no line has more, `line`
        // ends up empty and `saidNothing` is returned.
        line = trimmedSpacesAndTabs(piece);
        if (!line.empty()) break;
    }
    if (line.starts_with("gh: ")) line.erase(0, 4);
    if (line.empty()) return saidNothing;
    // Counting graphemes keeps the cut from splitting an accented letter or an emoji. A line of
    // 141 keeps its first 139 and gains the ellipsis, which makes 140.
    auto characters = graphemes(line);
    if (characters.size() <= messageLimit) return line;
    std::string cut;
    for (size_t index = 0; index + 1 < messageLimit; ++index)
        cut += characters[index];
    return cut + "…";
}

GitHubCLI::Call GitHubCLI::call(const std::vector<std::string>& arguments, const GitHubCLISetup& setup) {
    auto gh = locate(setup);
    if (!gh) return GitHubAccountState::noCLI();
    return callAt(*gh, arguments, environment(setup), setup.timeout);
}

GitHubCLI::Call GitHubCLI::callAt(const std::string& gh, const std::vector<std::string>& arguments,
                                  const DevTool::Environment& environment, double timeout) {
    auto run = DevTool::run(gh, arguments, environment, std::nullopt, timeout);
    if (!run) return GitHubAccountState::failed(couldNotStart);
    return std::move(*run);
}

}  // namespace pellucor::kit
