/*
 * Looks up the fixed display texts of operations and problems in tables indexed by the
 * enumerators' positions.
 */
#include "kit/dev/git/repository_state.h"

namespace pellucor::kit {

namespace {

constexpr std::string_view operationTitles[] = {
    "Merging", "Rebasing", "Cherry-picking", "Reverting", "Bisecting", "Applying patches",
};

struct ProblemColumns {
    std::string_view caseName;
    std::string_view title;
};

// Rows must follow the order of `RepositoryProblem::Kind`: `missing` is 2, so it takes the third
// row, "Not found". A new kind needs its row at the same position.
constexpr ProblemColumns problemColumns[] = {
    {"failed", "Can\u2019t read"}, {"noGit", "Git isn\u2019t installed"}, {"missing", "Not found"},
    {"noAccess", "No access"},     {"notRepository", "Not a repository"}, {"timedOut", "Too slow to read"},
};

}  // namespace

std::string_view RepositoryOperation::title() const { return operationTitles[ordinal()]; }

std::string_view RepositoryProblem::title() const { return problemColumns[static_cast<int>(kind)].title; }
std::string_view RepositoryProblem::caseName() const { return problemColumns[static_cast<int>(kind)].caseName; }

}  // namespace pellucor::kit
