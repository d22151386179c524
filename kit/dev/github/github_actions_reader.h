#pragma once

// Reads the latest workflow runs of a few repositories through gh: the ones
// the user picked, or else the user's most recently pushed ones, each asked
// in parallel, merged with the runs still under way first. `read` blocks
// the calling thread; everything else here is a pure function of gh's
// answers, texts and dates.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dev/github/github_cli.h"
#include "kit/dev/github/github_workflow_run.h"
#include "nlohmann/json_fwd.hpp"

namespace pellucor::kit {

struct GitHubActionsReader {
    GitHubActionsReader() = delete;

    static constexpr const char* repositoriesPath =
        "user/repos?sort=pushed&direction=desc&per_page=20&affiliation=owner,collaborator,organization_member";
    static constexpr int runsPerRepository = 10;
    static constexpr std::size_t repositoryLimit = 6;
    static constexpr std::size_t runLimit = 12;
    static constexpr double recentWindow = 2592000;
    static constexpr const char* mediaType = "Accept: application/vnd.github+json";
    // The longest piece of "owner/name".
    static constexpr std::size_t nameLimit = 100;

    static bool isValidRepository(std::string_view text);
    // "repos/F/actions/runs?per_page=10"; only for names that passed the check.
    static std::string runsPath(const std::string& repository);
    // The `limit` most recently pushed repositories, pushed within 30 days,
    // neither archived nor disabled; none when the answer does not decode.
    static std::optional<std::vector<std::string>> recentRepositories(std::string_view bytes, platform::Date now,
                                                                      std::size_t limit);
    static std::optional<std::vector<GitHubWorkflowRun>> decodeRuns(std::string_view bytes);
    // None when the run lacks its id or an https page.
    static std::optional<GitHubWorkflowRun> workflowRun(const nlohmann::json& run);
    static std::vector<GitHubWorkflowRun> merge(std::vector<GitHubWorkflowRun> runs, std::size_t limit);

    static GitHubActionsReading read(const std::vector<std::string>& picked,
                                     const std::optional<std::vector<std::string>>& found,
                                     const GitHubCLISetup& setup = {});
};

}  // namespace pellucor::kit
