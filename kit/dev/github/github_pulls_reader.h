#pragma once

// Reads, with one GraphQL call through gh, the open pull requests that ask
// for the signed-in user's review and those the user opened. Blocks the
// calling thread for the whole call, so it runs off the main thread; the
// decoding is a pure function of gh's output.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/dev/github/github_cli.h"
#include "kit/dev/github/github_pull_request.h"
#include "nlohmann/json_fwd.hpp"

namespace pellucor::kit {

struct GitHubPullsReader {
    GitHubPullsReader() = delete;

    // Pull requests a list holds at most: as many as each search asks for.
    static constexpr std::size_t listLimit = 20;

    // "query=" and the GraphQL document, 612 characters.
    static const std::string& queryArgument();
    static std::vector<std::string> arguments();

    static GitHubPullsReading read(const GitHubCLISetup& setup = {});
    // A `ready` reading, or none when the bytes hold no usable answer.
    static std::optional<GitHubPullsReading> decode(std::string_view bytes);
    // None when the node is absent or lacks what a pull request needs.
    static std::optional<GitHubPullRequest> pullRequest(const nlohmann::json* node);
};

}  // namespace pellucor::kit
