/*
 * Checks how a repository status, together with an operation that may be in progress, is reduced
 * to one standing with a kind, a text and a symbol. The first test runs a table of statuses
 * through the constructor and compares the results, and rows where several conditions hold at once
 * pin down which one wins. The second test covers the factory, which yields a standing only when
 * the state carries a status.
 */
#include "kit/dev/git/repository_standing.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using StandingKind = RepositoryStanding::Kind;

// The base is a clean branch level with its upstream, so a row states only what differs from "Up
// to date". The change runs last and can undo a default, as the rows that reset the head or
// upstream do.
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
        StandingKind kind;
        std::string text;
        std::string symbol;
    };
    // The mixed rows fix the order: merging wins over its 2 conflicts but still words them, a
    // missing branch wins over 5 changes, and 3 changes win over both a missing head and 4 commits
    // ahead.
    const Case cases[] = {
        {"merge with conflicts", status([](auto& s) { s.conflictCount = 2; }), RepositoryOperation::merging,
         StandingKind::operation, "2 conflicts to fix", "arrow.triangle.merge"},
        {"rebase", status([](auto&) {}), RepositoryOperation::rebasing, StandingKind::operation, "Rebasing",
         "arrow.triangle.merge"},
        {"one conflict", status([](auto& s) { s.conflictCount = 1; }), std::nullopt, StandingKind::conflicts,
         "1 conflict to fix", "exclamationmark.triangle"},
        {"detached with changes", status([](auto& s) {
             s.branch.reset();
             s.changeCount = 5;
         }),
         std::nullopt, StandingKind::detached, "Not on a branch", "arrow.triangle.branch"},
        {"changes before commits", status([](auto& s) {
             s.head.reset();
             s.changeCount = 3;
             s.ahead = 4;
         }),
         std::nullopt, StandingKind::changes, "3 changes to commit", "pencil.circle"},
        {"no commits", status([](auto& s) { s.head.reset(); }), std::nullopt, StandingKind::noCommits, "No commits yet",
         "arrow.triangle.branch"},
        {"committed", status([](auto& s) { s.upstream.reset(); }), std::nullopt, StandingKind::committed,
         "All committed", "checkmark.circle"},
        {"unpublished", status([](auto& s) {
             // The listed remote is the only difference from the row before: without an upstream,
             // no remote means "All committed", while one remote means there is somewhere to push.
             s.upstream.reset();
             s.remotes = {"origin"};
         }),
         std::nullopt, StandingKind::unpublished, "Not pushed yet", "arrow.up.circle"},
        {"gone", status([](auto& s) { s.compared = false; }), std::nullopt, StandingKind::gone, "Gone from origin",
         "arrow.triangle.branch"},
        {"diverged", status([](auto& s) {
             s.ahead = 2;
             s.behind = 3;
         }),
         std::nullopt, StandingKind::diverged, "2 to push, 3 to pull", "arrow.up.arrow.down.circle"},
        {"ahead one", status([](auto& s) { s.ahead = 1; }), std::nullopt, StandingKind::ahead, "1 commit to push",
         "arrow.up.circle"},
        {"behind many", status([](auto& s) { s.behind = 1234; }), std::nullopt, StandingKind::behind,
         "1,234 commits to pull", "arrow.down.circle"},
        {"up to date", status([](auto&) {}), std::nullopt, StandingKind::upToDate, "Up to date", "checkmark.circle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryStanding standing(c.status, c.operation);
        EXPECT_EQ(standing.kind, c.kind);
        // The locale is fixed because the text groups digits: 1234 has to come out as "1,234"
        // whatever the machine's settings. The remote's name matters for the "gone" row, where
        // "origin/main" gives "origin".
        EXPECT_EQ(standing.text(c.status.remoteName(), "en_US"), c.text);
        EXPECT_EQ(standing.symbol(), c.symbol);
        EXPECT_EQ(standing.isSettled(), c.kind == StandingKind::committed || c.kind == StandingKind::upToDate);
        EXPECT_EQ(standing.needsAttention(), c.kind == StandingKind::operation || c.kind == StandingKind::conflicts);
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
