#pragma once

// Reads the signed-in user's contribution calendar with one GraphQL call
// through gh. `read` blocks the calling thread for the call; `parse` and
// `acceptedProfile` are pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dev/github/github_cli.h"
#include "kit/dev/github/github_contributions.h"

namespace pellucor::kit {

struct GitHubContributionsReader {
    GitHubContributionsReader() = delete;

    // "query=" and the GraphQL query, 236 characters.
    static const std::string& queryArgument();
    static std::vector<std::string> arguments();

    static GitHubContributionsReading read(const GitHubCLISetup& setup = {});
    static std::optional<GitHubContributions> parse(std::string_view bytes);
    // The address when it is an https page on the service's web host or one
    // of its subdomains.
    static std::optional<std::string> acceptedProfile(std::string_view address);
};

}  // namespace pellucor::kit
