#pragma once

// What the GitHub readers share about gh, the GitHub command-line tool that
// keeps its own sign-in (the kit holds no token): where it is looked for,
// the environment and time-out of every call, and how a call that gave no
// usable answer becomes an account state with a short message. Everything
// but `locate` and `run` is a pure function.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/github/github_account_state.h"

namespace pellucor::kit {

// Where and how a reader runs gh; the defaults are the real ones.
struct GitHubCLISetup {
    // The places gh is looked for; none: `GitHubCLI::candidates()`.
    std::optional<std::vector<std::string>> candidates;
    // What the overrides are applied to; none: this process's environment.
    std::optional<DevTool::Environment> environment;
    double timeout = 20;
};

struct GitHubCLI {
    GitHubCLI() = delete;

    static constexpr double timeout = 20;
    static constexpr std::size_t messageLimit = 140;
    static constexpr const char* couldNotStart = "GitHub CLI couldn’t start";
    static constexpr const char* saidNothing = "GitHub CLI stopped without saying why";

    // GH_PROMPT_DISABLED, GH_NO_UPDATE_NOTIFIER and NO_COLOR, each "1".
    static const DevTool::Overrides& overrides();
    // The ten places of the Mac, then Linux's /usr/bin/gh and the folders
    // of PATH; home-relative entries are built anew on every call.
    static std::vector<std::string> candidates();
    static std::vector<std::string> candidates(const std::string& home, std::string_view searchPath);
    // Looked up anew every time, so installing or removing gh shows at once.
    static std::optional<std::string> locate(const GitHubCLISetup& setup = {});
    static DevTool::Environment environment(const GitHubCLISetup& setup = {});

    static GitHubAccountState classify(std::int32_t status, std::string_view errors, bool timedOut);
    // The first meaningful line of gh's error text, without "gh: ", at most
    // 140 characters.
    static std::string message(std::string_view errors);

    // One gh call: none started when gh is missing (`noCLI`) or could not
    // start (`failed`); otherwise the run, whatever it printed.
    using Call = std::variant<GitHubAccountState, DevToolRun>;
    static Call call(const std::vector<std::string>& arguments, const GitHubCLISetup& setup = {});
    static Call callAt(const std::string& gh, const std::vector<std::string>& arguments,
                       const DevTool::Environment& environment, double timeout);
};

}  // namespace pellucor::kit
