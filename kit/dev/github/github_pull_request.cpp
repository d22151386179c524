/*
 * Derives the display texts of a pull request and builds readings whose totals fall back on the
 * lengths of their lists.
 */
#include "kit/dev/github/github_pull_request.h"

#include "kit/dev/github/github_answer.h"

namespace pellucor::kit {

std::string GitHubPullRequest::reference() const { return repository + "#" + std::to_string(number); }

std::string GitHubPullRequest::shortReference() const {
    // Takes the last piece of the repository, so "orbit/lantern" and 42 give "lantern#42".
    return GitHubAnswer::lastPiece(repository) + "#" + std::to_string(number);
}

std::string_view GitHubPullRequest::caseName(Checks checks) {
    switch (checks) {
        case Checks::none:
            return "none";
        case Checks::passing:
            return "passing";
        case Checks::failing:
            return "failing";
        case Checks::pending:
            return "pending";
    }
    // Reached for a value outside the enumerators, which then reads as no checks.
    return "none";
}

std::string_view GitHubPullRequest::caseName(Decision decision) {
    // Whatever isn't `approved` is named "changesRequested", so a new enumerator would need its
    // own case here.
    return decision == Decision::approved ? "approved" : "changesRequested";
}

// The parameters hide the members of the same name and the lists are moved from first, so the
// default totals must read `this->reviews` and `this->mine`. This relies on the lists being
// declared before the totals in the struct, since members are initialized in that order. With
// three reviews and no `reviewTotal`, the total is 3.
GitHubPullsReading::GitHubPullsReading(GitHubAccountState state, std::optional<std::string> login,
                                       std::vector<GitHubPullRequest> reviews, std::vector<GitHubPullRequest> mine,
                                       std::optional<std::int64_t> reviewTotal, std::optional<std::int64_t> mineTotal,
                                       bool partial)
    : state(std::move(state)),
      login(std::move(login)),
      reviews(std::move(reviews)),
      mine(std::move(mine)),
      reviewTotal(reviewTotal.value_or(static_cast<std::int64_t>(this->reviews.size()))),
      mineTotal(mineTotal.value_or(static_cast<std::int64_t>(this->mine.size()))),
      partial(partial) {}

GitHubPullsReading GitHubPullsReading::empty(GitHubAccountState state) {
    return GitHubPullsReading(std::move(state), std::nullopt, {}, {});
}

}  // namespace pellucor::kit
