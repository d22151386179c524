/*
 * Feeds hand-built bytes in the form of git's porcelain v2 status, with NUL-terminated records, to
 * the parser and checks the status that comes out. The helpers build whole records, so a test
 * spells out only the code, path or header it is about. The tests go from headers and ahead/behind
 * counts to entries, malformed input and the cap on the list. The last one needs no parser: it
 * checks how a status picks the name of its remote.
 */
#include "kit/dev/git/repository_status_parser.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using Staging = RepositoryChange::Staging;
using ChangeKind = RepositoryChangeKind;

const std::string oid = "0123456789abcdef0123456789abcdef01234567";

// Ends every piece with a NUL, the last one included. The one-character string is needed because
// appending the literal "\0" would add nothing: it reads as an empty C string.
std::string records(std::initializer_list<std::string> pieces) {
    std::string bytes;
    for (const auto& piece : pieces)
        bytes += piece + std::string(1, '\0');
    return bytes;
}

// Builds a "1" record: code, submodule field, three modes, two object names, then the path. The
// path comes last, which is what lets it contain spaces without quoting.
std::string ordinary(const std::string& code, const std::string& path, const std::string& submodule = "N...") {
    return "1 " + code + " " + submodule + " 100644 100644 100644 " + oid + " " + oid + " " + path;
}

TEST(RepositoryStatusParserTest, Headers) {
    auto status = RepositoryStatusParser::parse(
        records({"# branch.oid " + oid, "# branch.head main", "# branch.upstream origin/main", "# branch.ab +0 -0"}));
    EXPECT_EQ(status.branch, "main");
    EXPECT_EQ(status.head, oid);
    EXPECT_EQ(status.upstream, "origin/main");
    EXPECT_TRUE(status.compared);
    EXPECT_EQ(status.changeCount, 0);
    EXPECT_TRUE(status.changes.empty());

    auto initial = RepositoryStatusParser::parse(records({"# branch.oid (initial)", "# branch.head main"}));
    EXPECT_EQ(initial.head, std::nullopt);
    EXPECT_EQ(initial.branch, "main");

    auto detached = RepositoryStatusParser::parse(records({"# branch.oid " + oid, "# branch.head (detached)"}));
    EXPECT_EQ(detached.branch, std::nullopt);
    // Without a branch the label falls back to the first seven digits of the head.
    EXPECT_EQ(detached.branchLabel(), "0123456");

    // An upstream without a "branch.ab" header means git had nothing to compare with, and that is
    // what marks it as gone.
    auto gone = RepositoryStatusParser::parse(records({"# branch.head x", "# branch.upstream origin/x"}));
    EXPECT_TRUE(gone.upstreamGone());

    // Set by the user's stash settings; not shown.
    auto stash = RepositoryStatusParser::parse(records({"# stash 3", "# branch.head main"}));
    EXPECT_EQ(stash.branch, "main");
}

TEST(RepositoryStatusParserTest, AheadAndBehind) {
    struct Case {
        std::string value;
        std::int64_t ahead, behind;
        bool compared;
    };
    // Exactly two fields are needed for a comparison to count, so "+3" and "+1 -2 -3" leave
    // everything at zero. Within a field one leading sign is dropped and the rest is read as a
    // number, or as 0 when it isn't one: "+-4" gives -4, "++5" gives 5 and "+x" gives 0.
    const Case cases[] = {
        {"+3 -12", 3, 12, true},   {"+x -2", 0, 2, true},   {"+3", 0, 0, false},
        {"+1 -2 -3", 0, 0, false}, {"+-4 -0", -4, 0, true}, {"++5 -0", 5, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto status = RepositoryStatusParser::parse(records({"# branch.ab " + c.value}));
        EXPECT_EQ(status.ahead, c.ahead);
        EXPECT_EQ(status.behind, c.behind);
        EXPECT_EQ(status.compared, c.compared);
    }
}

TEST(RepositoryStatusParserTest, EntryKindsAndStaging) {
    struct Case {
        std::string code;
        ChangeKind kind;
        Staging staging;
    };
    // The first character is the index, the second the working tree, and a dot means unchanged
    // there. So "M." is fully staged, ".M" not at all and "MM" partly. A copy counts as added, a
    // type change as modified, and an empty code falls back to an unstaged modification.
    const Case cases[] = {
        {".M", ChangeKind::modified, Staging::none},   {"M.", ChangeKind::modified, Staging::fully},
        {"MM", ChangeKind::modified, Staging::partly}, {"A.", ChangeKind::added, Staging::fully},
        {".D", ChangeKind::deleted, Staging::none},    {".T", ChangeKind::modified, Staging::none},
        {"C.", ChangeKind::added, Staging::fully},     {"", ChangeKind::modified, Staging::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto change = RepositoryStatusParser::makeChange(c.code, "p");
        EXPECT_EQ(change.kind, c.kind);
        EXPECT_EQ(change.staging, c.staging);
    }
    // A path keeps its spaces; a submodule's state is one more field.
    auto status = RepositoryStatusParser::parse(
        records({ordinary(".M", "read me.md"), ordinary(".M", "sub", "SC.U"), "! ignored.o"}));
    ASSERT_EQ(status.changes.size(), 2u);
    EXPECT_EQ(status.changes[0].path, "read me.md");
    EXPECT_EQ(status.changes[0].name(), "read me.md");
    EXPECT_EQ(status.changes[1].path, "sub");
    EXPECT_EQ(status.changeCount, 2);
}

TEST(RepositoryStatusParserTest, MovesCopiesConflictsAndUntracked) {
    const std::string moved = "2 R. N... 100644 100644 100644 " + oid + " " + oid + " R100 new.txt";
    const std::string copied = "2 C. N... 100644 100644 100644 " + oid + " " + oid + " C75 copy.txt";
    const std::string conflict = "u UU N... 100644 100644 100644 100644 " + oid + " " + oid + " " + oid + " both.txt";
    // A "2" record takes the piece after it as its original path, so "old.txt" and "orig.txt" are
    // not entries of their own. Seven pieces therefore give five changes. The final record has no
    // piece left to take, and is kept without an original.
    auto status =
        RepositoryStatusParser::parse(records({moved, "old.txt", copied, "orig.txt", conflict, "? build/", moved}));
    ASSERT_EQ(status.changes.size(), 5u);
    EXPECT_EQ(status.changes[0].kind, ChangeKind::conflicted);  // conflicts first
    EXPECT_EQ(status.conflictCount, 1);
    EXPECT_EQ(status.changes[1], (RepositoryChange{"new.txt", ChangeKind::renamed, Staging::fully, "old.txt"}));
    EXPECT_EQ(status.changes[2], (RepositoryChange{"copy.txt", ChangeKind::added, Staging::fully, "orig.txt"}));
    EXPECT_EQ(status.changes[3].kind, ChangeKind::untracked);
    // The trailing slash in "build/" is what marks a folder; the name leaves it out.
    EXPECT_TRUE(status.changes[3].isFolder());
    EXPECT_EQ(status.changes[3].name(), "build");
    EXPECT_EQ(status.changes[4].original, std::nullopt);  // the last piece
    EXPECT_EQ(status.untrackedCount, 1);
    EXPECT_EQ(status.changeCount, 5);
}

TEST(RepositoryStatusParserTest, MalformedEntriesAreSkipped) {
    // The first record has two modes instead of three, so it is one field short and is dropped, as
    // are the bare or cut-off ones after it. The last record has no closing NUL and still counts.
    auto status = RepositoryStatusParser::parse(
        records({"1 .M N... 100644 100644 " + oid + " " + oid + " short", "?", "1", "u UU x", "#", "# branch.head"}) +
        "1 .M N... 100644 100644 100644 " + oid + " " + oid + " cut\xC3");
    EXPECT_EQ(status.changeCount, 1);  // only the truncated last record is whole enough
    ASSERT_EQ(status.changes.size(), 1u);
    // The lone byte C3 opens a two-byte UTF-8 sequence that never ends, so it is replaced by
    // U+FFFD, whose bytes are EF BF BD.
    EXPECT_EQ(status.changes[0].path, "cut\xEF\xBF\xBD");
    EXPECT_EQ(status.branch, std::nullopt);

    // The kind and the space are two characters, whatever follows them.
    auto cut = RepositoryStatusParser::parse(std::string("?\xA1.x"));
    ASSERT_EQ(cut.changes.size(), 1u);
    EXPECT_EQ(cut.changes[0].path, ".x");
}

TEST(RepositoryStatusParserTest, TheListIsCutButTheCountsGoOn) {
    std::string bytes;
    // The 250 ordinary changes come before the conflicts, so a parser that stopped at 200 entries
    // would lose the conflicts. They have to lead the list instead: 3 conflicts plus m0 to m196
    // make 200, while the counts still cover all 253.
    for (int i = 0; i < 250; ++i)
        bytes += ordinary(".M", "m" + std::to_string(i)) + std::string(1, '\0');
    for (int i = 0; i < 3; ++i)
        bytes += "u UU N... 1 1 1 1 " + oid + " " + oid + " " + oid + " c" + std::to_string(i) + std::string(1, '\0');
    auto status = RepositoryStatusParser::parse(bytes);
    ASSERT_EQ(status.changes.size(), 200u);
    EXPECT_EQ(status.changes[2].path, "c2");
    EXPECT_EQ(status.changes[3].path, "m0");
    EXPECT_EQ(status.changes.back().path, "m196");
    EXPECT_EQ(status.changeCount, 253);
    EXPECT_EQ(status.conflictCount, 3);

    std::string untracked;
    for (int i = 0; i < 300; ++i)
        untracked += "? u" + std::to_string(i) + std::string(1, '\0');
    auto many = RepositoryStatusParser::parse(untracked);
    EXPECT_EQ(many.changes.size(), 200u);
    EXPECT_EQ(many.changeCount, 300);
    EXPECT_EQ(many.untrackedCount, 300);
}

TEST(RepositoryStatusTest, RemoteName) {
    auto with = [](std::optional<std::string> upstream, std::vector<std::string> remotes) {
        RepositoryStatus status;
        status.upstream = std::move(upstream);
        status.remotes = std::move(remotes);
        return status.remoteName();
    };
    // With an upstream but no remotes listed, the part before the first slash is taken as the
    // remote.
    EXPECT_EQ(with("upstream/dev", {}), "upstream");
    EXPECT_EQ(with("origin/feature/x", {}), "origin");
    // With no upstream, "origin" is preferred even when listed second, then the remote that is
    // there, and with none listed "origin" is assumed.
    EXPECT_EQ(with(std::nullopt, {"fork", "origin"}), "origin");
    EXPECT_EQ(with(std::nullopt, {"fork"}), "fork");
    EXPECT_EQ(with(std::nullopt, {}), "origin");
    // A local branch as upstream has no remote.
    EXPECT_EQ(with("main", {}), std::nullopt);
    // Once remotes are known, the upstream has to begin with one of them. In the next line both
    // "team" and "team/a" fit "team/a/x", and the longer one wins.
    EXPECT_EQ(with("feature/x", {"origin"}), std::nullopt);
    EXPECT_EQ(with("team/a/x", {"team", "team/a"}), "team/a");
    // Remotes listed and none there: "feature/base" is a local branch too.
    RepositoryStatus local;
    local.upstream = "feature/base";
    EXPECT_EQ(local.remoteName(), "feature");  // remotes never listed
    local.remotesListed = true;
    EXPECT_EQ(local.remoteName(), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
