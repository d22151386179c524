#pragma once

// One open pull request as the panels list it, and one reading of the
// signed-in user's pull requests: those asking for the user's review and
// the user's own, each list with its total.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dev/github/github_account_state.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

struct GitHubPullRequest {
    enum class Checks { none, passing, failing, pending };
    enum class Decision { approved, changesRequested };

    std::string url;
    std::int64_t number = 0;
    std::string title;
    // Owner and name: "orbit/lantern".
    std::string repository;
    std::optional<std::string> author;
    platform::Date updated = platform::Date::distantPast();
    bool isDraft = false;
    Checks checks = Checks::none;
    std::optional<Decision> decision;

    // "orbit/lantern#42" and "lantern#42".
    std::string reference() const;
    std::string shortReference() const;

    static std::string_view caseName(Checks checks);
    static std::string_view caseName(Decision decision);

    friend bool operator==(const GitHubPullRequest&, const GitHubPullRequest&) = default;
};

struct GitHubPullsReading {
    GitHubAccountState state = GitHubAccountState::unknown();
    std::optional<std::string> login;
    std::vector<GitHubPullRequest> reviews;
    std::vector<GitHubPullRequest> mine;
    std::int64_t reviewTotal = 0;
    std::int64_t mineTotal = 0;
    // The answer carried GraphQL errors beside its data.
    bool partial = false;

    GitHubPullsReading() = default;
    // An absent total is its list's length.
    GitHubPullsReading(GitHubAccountState state, std::optional<std::string> login,
                       std::vector<GitHubPullRequest> reviews, std::vector<GitHubPullRequest> mine,
                       std::optional<std::int64_t> reviewTotal = std::nullopt,
                       std::optional<std::int64_t> mineTotal = std::nullopt, bool partial = false);
    // A reading without data in that state.
    static GitHubPullsReading empty(GitHubAccountState state);

    friend bool operator==(const GitHubPullsReading&, const GitHubPullsReading&) = default;
};

}  // namespace pellucor::kit
