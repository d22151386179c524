#include "kit/dev/git/repository_standing.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using Kind = RepositoryStanding::Kind;

RepositoryStatus status(std::function<void(RepositoryStatus&)> change) {
    RepositoryStatus s;
    s.branch = "main";
    s.head = "0123456789abcdef";
    s.upstream = "origin/main";
    s.compared = true;
    change(s);
    return s;
}

TEST(RepositoryStandingTest, PrecedenceTextsAndSymbols) {
    struct Case {
        std::string name;
        RepositoryStatus status;
        std::optional<RepositoryOperation> operation;
        Kind kind;
        std::string text;
        std::string symbol;
    };
    const Case cases[] = {
        {"merge with conflicts", status([](auto& s) { s.conflictCount = 2; }), RepositoryOperation::merging,
         Kind::operation, "2 conflicts to fix", "arrow.triangle.merge"},
        {"rebase", status([](auto&) {}), RepositoryOperation::rebasing, Kind::operation, "Rebasing",
         "arrow.triangle.merge"},
        {"one conflict", status([](auto& s) { s.conflictCount = 1; }), std::nullopt, Kind::conflicts,
         "1 conflict to fix", "exclamationmark.triangle"},
        {"detached with changes", status([](auto& s) {
             s.branch.reset();
             s.changeCount = 5;
         }),
         std::nullopt, Kind::detached, "Not on a branch", "arrow.triangle.branch"},
        {"changes before commits", status([](auto& s) {
             s.head.reset();
             s.changeCount = 3;
             s.ahead = 4;
         }),
         std::nullopt, Kind::changes, "3 changes to commit", "pencil.circle"},
        {"no commits", status([](auto& s) { s.head.reset(); }), std::nullopt, Kind::noCommits, "No commits yet",
         "arrow.triangle.branch"},
        {"committed", status([](auto& s) { s.upstream.reset(); }), std::nullopt, Kind::committed, "All committed",
         "checkmark.circle"},
        {"unpublished", status([](auto& s) {
             s.upstream.reset();
             s.remotes = {"origin"};
         }),
         std::nullopt, Kind::unpublished, "Not pushed yet", "arrow.up.circle"},
        {"gone", status([](auto& s) { s.compared = false; }), std::nullopt, Kind::gone, "Gone from origin",
         "arrow.triangle.branch"},
        {"diverged", status([](auto& s) {
             s.ahead = 2;
             s.behind = 3;
         }),
         std::nullopt, Kind::diverged, "2 to push, 3 to pull", "arrow.up.arrow.down.circle"},
        {"ahead one", status([](auto& s) { s.ahead = 1; }), std::nullopt, Kind::ahead, "1 commit to push",
         "arrow.up.circle"},
        {"behind many", status([](auto& s) { s.behind = 1234; }), std::nullopt, Kind::behind, "1,234 commits to pull",
         "arrow.down.circle"},
        {"up to date", status([](auto&) {}), std::nullopt, Kind::upToDate, "Up to date", "checkmark.circle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryStanding standing(c.status, c.operation);
        EXPECT_EQ(standing.kind, c.kind);
        EXPECT_EQ(standing.text(c.status.remoteName(), "en_US"), c.text);
        EXPECT_EQ(standing.symbol(), c.symbol);
        EXPECT_EQ(standing.isSettled(), c.kind == Kind::committed || c.kind == Kind::upToDate);
        EXPECT_EQ(standing.needsAttention(), c.kind == Kind::operation || c.kind == Kind::conflicts);
    }
}

TEST(RepositoryStandingTest, NoStandingWithoutAStatus) {
    EXPECT_FALSE(
        RepositoryStanding::of(RepositoryState::failure(RepositoryProblem::of(RepositoryProblem::Kind::noGit))));
    EXPECT_FALSE(RepositoryStanding::of(RepositoryState{}));
    RepositoryState ok;
    ok.status = RepositoryStatus{};
    EXPECT_TRUE(RepositoryStanding::of(ok));
}

}  // namespace
}  // namespace pellucor::kit
