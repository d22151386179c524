/*
 * Checks the layer that finds gh, runs it and turns a failed call into an account state.
 * Classification and message trimming are tested as pure functions on fixed texts. Location and
 * calling use real files in a temporary folder, because they depend on permission bits and on a
 * process actually starting.
 */
#include "kit/dev/github/github_cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fake_gh.h"

namespace pellucor::kit {
namespace {

using Kind = GitHubAccountState::Kind;

// A timeout outranks everything, then exit status 4, then known phrases matched in any case and on
// any line. What is left becomes a failure carrying the first line that is not blank.
TEST(GitHubCLITest, ClassifiesByTimeOutThenStatusThenText) {
    struct Case {
        std::int32_t status;
        std::string errors;
        bool timedOut;
        GitHubAccountState expected;
    };
    // The first row has the marks of a signed-out account but timed out, so it is offline. The
    // "gh: " prefix is removed only in lower case, which is why "GH: kept as it is" survives
    // whole.
    const Case cases[] = {
        {4, "HTTP 401: Bad credentials", true, GitHubAccountState::offline()},
        {4, "", false, GitHubAccountState::signedOut()},
        {1, "gh: Http 401 something", false, GitHubAccountState::signedOut()},
        {1, "BAD Credentials (https://api.github.com)", false, GitHubAccountState::signedOut()},
        {1, "first line\nPost \"https://api\": dial tcp: lookup", false, GitHubAccountState::offline()},
        {1, "error: no such HOST", false, GitHubAccountState::offline()},
        {1, "context deadline exceeded (Client.Timeout)", false, GitHubAccountState::offline()},
        {1, "\n   gh: Could not resolve to a Repository\nmore", false,
         GitHubAccountState::failed("Could not resolve to a Repository")},
        {1, "GH: kept as it is", false, GitHubAccountState::failed("GH: kept as it is")},
        {1, "\n \t\n", false, GitHubAccountState::failed(GitHubCLI::saidNothing)},
        {0, "", false, GitHubAccountState::failed(GitHubCLI::saidNothing)},
        {1, "gh: ", false, GitHubAccountState::failed("gh:")},  // trimmed before the prefix test
    };
    for (const auto& c : cases)
        EXPECT_EQ(GitHubCLI::classify(c.status, c.errors, c.timedOut), c.expected) << c.errors;
}

TEST(GitHubCLITest, MessageCutsAtCharactersNotBytes) {
    EXPECT_EQ(GitHubCLI::message(std::string(140, 'a')), std::string(140, 'a'));
    // The limit is 140 characters with the ellipsis included: 141 become 139 and the mark.
    EXPECT_EQ(GitHubCLI::message(std::string(141, 'a')), std::string(139, 'a') + "…");
    // 150 characters take 300 bytes, so a cut counted in bytes would come far too early and could
    // split one in two.
    std::string wide;
    for (int i = 0; i < 150; ++i)
        wide += "é";  // two bytes each
    std::string cut;
    for (int i = 0; i < 139; ++i)
        cut += "é";
    EXPECT_EQ(GitHubCLI::message(wide), cut + "…");
    // Every line break the platform knows, a carriage return and line feed
    // counting once.
    EXPECT_EQ(GitHubCLI::message("\r\n\u2028  \u2029second"), "second");
    EXPECT_NE(GitHubAccountState::failed("a"), GitHubAccountState::failed("b"));
}

// Ten fixed places come first, at 0 to 9, then the folders of PATH. Of its four entries one is
// relative and one repeats a fixed place, which leaves two and makes twelve. The slash ending the
// home folder is not doubled.
TEST(GitHubCLITest, CandidatesAndTheFirstExecutableOne) {
    const auto list = GitHubCLI::candidates("/home/ada/", "/usr/bin:relative:/opt/tools/:/usr/local/bin");
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[0], "/opt/homebrew/bin/gh");
    EXPECT_EQ(list[3], "/home/ada/.local/bin/gh");
    EXPECT_EQ(list[9], "/home/ada/.asdf/shims/gh");
    EXPECT_EQ(list[10], "/usr/bin/gh");
    EXPECT_EQ(list[11], "/opt/tools/gh");  // relative folders and repeats left out

    FakeGh gh;
    const std::string plain = gh.folder + "/plain";
    // A file written this way has no execute permission, so the search must pass over it even
    // though it exists.
    std::ofstream(plain) << "not a program";
    GitHubCLISetup setup;
    setup.candidates = {plain, gh.folder + "/missing", gh.path};
    EXPECT_EQ(GitHubCLI::locate(setup), gh.path);
    setup.candidates = {plain};
    EXPECT_EQ(GitHubCLI::locate(setup), std::nullopt);
    // With nothing to run, call() gives an account state in place of a run.
    EXPECT_TRUE(std::get<GitHubAccountState>(GitHubCLI::call({"api"}, setup)).is(Kind::noCLI));
}

TEST(GitHubCLITest, EveryCallHasTheOverridesAndNoInput) {
    FakeGh gh;
    const std::string printer = gh.folder + "/env-gh";
    // The script prints its environment and then copies its standard input, so it would not end by
    // itself if that input stayed open.
    std::ofstream(printer) << "#!/bin/sh\nenv\ncat\n";
    ::chmod(printer.c_str(), 0755);
    GitHubCLISetup setup = gh.setup();
    setup.candidates = {printer};
    auto call = GitHubCLI::call({}, setup);
    const auto& run = std::get<DevToolRun>(call);
    // The first three lines are added by the call; FAKE_GH shows that the setup's own environment
    // gets through as well.
    for (const char* line : {"GH_PROMPT_DISABLED=1", "GH_NO_UPDATE_NOTIFIER=1", "NO_COLOR=1", "FAKE_GH="})
        EXPECT_NE(run.output.find(line), std::string::npos) << line;

    // An executable that cannot be started.
    const std::string broken = gh.folder + "/broken-gh";
    std::ofstream(broken) << "#!/nonexistent/interpreter\n";
    ::chmod(broken.c_str(), 0755);
    // The search accepts this file, so the failure arises at the start and is reported differently
    // from a missing gh.
    setup.candidates = {broken};
    EXPECT_EQ(std::get<GitHubAccountState>(GitHubCLI::call({}, setup)),
              GitHubAccountState::failed("GitHub CLI couldn’t start"));
}

}  // namespace
}  // namespace pellucor::kit
