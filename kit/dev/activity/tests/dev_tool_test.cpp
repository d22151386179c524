/*
 * Runs real child processes, mostly small shell scripts, to pin down how a run reports status,
 * streams, time-outs and cut output. Most tests go through `shell`, which passes a script to
 * `/bin/sh` and blocks until the run returns. The rest cover the choice of executable, the
 * building of PATH, delivery to the main loop and the decoding of ill-formed text.
 */
#include "kit/dev/activity/dev_tool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "activity_test_world.h"
#include "kit/dev/activity/dev_text.h"

namespace pellucor::kit {
namespace {

using Clock = std::chrono::steady_clock;

// No environment is given, so the script inherits ours. The timing argument lists the grace first,
// then the drain.
std::optional<DevToolRun> shell(const std::string& script, double timeout = 10, DevTool::Timing timing = {},
                                std::optional<std::string> input = std::nullopt) {
    return DevTool::run("/bin/sh", {"-c", script}, std::nullopt, input, timeout, timing);
}

// Measured on the steady clock, which a change of the system time does not move.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(DevToolTest, FirstExecutableSkipsWhatCannotRun) {
    char pattern[] = "/tmp/dev-tool-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    std::ofstream(folder + "/plain") << "x";
    // A folder with mode 0755 has its execute bits set, so a check of permissions alone would take
    // it for a program.
    std::filesystem::create_directory(folder + "/folder");
    ::chmod((folder + "/folder").c_str(), 0755);
    EXPECT_EQ(DevTool::firstExecutable({folder + "/absent", folder + "/plain", folder + "/folder", "/bin/sh"}),
              "/bin/sh");
    EXPECT_EQ(DevTool::firstExecutable({folder + "/plain"}), std::nullopt);
    EXPECT_EQ(DevTool::firstExecutable({}), std::nullopt);
    std::filesystem::remove_all(folder);
}

TEST(DevToolTest, TheToolFoldersGoAtTheEndOfPath) {
    struct Case {
        std::optional<std::string> path;
        std::string expected;
    };
    // Without a PATH the default one is extended. A tool folder already listed keeps its place and
    // is not added again. In the last case `/usr/local/bin/` with its slash does not count as
    // `/usr/local/bin`, and the empty parts are kept as they stand.
    const Case cases[] = {
        {std::nullopt, "/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:/usr/local/bin"},
        {"/usr/local/bin:/usr/bin", "/usr/local/bin:/usr/bin:/opt/homebrew/bin"},
        {"::/usr/local/bin/:", "::/usr/local/bin/::/opt/homebrew/bin:/usr/local/bin"},
    };
    for (const auto& c : cases) {
        DevTool::Environment base{{"HOME", "/home/x"}, {"GIT_DIR", "/x"}};
        if (c.path) base["PATH"] = *c.path;
        auto environment = DevTool::environment({{"GIT_DIR", std::nullopt}, {"LC_ALL", "C"}}, base);
        EXPECT_EQ(environment["PATH"], c.expected);
        EXPECT_FALSE(environment.contains("GIT_DIR"));
        EXPECT_EQ(environment["LC_ALL"], "C");
        EXPECT_EQ(environment["HOME"], "/home/x");
    }
    // An override of PATH is extended the same way.
    EXPECT_EQ(DevTool::environment({{"PATH", "/x"}}, {})["PATH"], "/x:/opt/homebrew/bin:/usr/local/bin");
}

TEST(DevToolTest, StatusStreamsAndInput) {
    auto failed = shell("echo oops >&2; exit 3");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 3);
    EXPECT_EQ(failed->output, "");
    EXPECT_EQ(failed->errors, "oops\n");
    EXPECT_FALSE(failed->succeeded());

    // The script prints the byte 0xFF, which is never valid in UTF-8: `output` keeps it raw, while
    // `text()` turns it into U+FFFD, the bytes EF BF BD.
    auto echoed = shell("cat; printf '\\377x'", 10, {}, std::string("given\n"));
    ASSERT_TRUE(echoed);
    EXPECT_TRUE(echoed->succeeded());
    EXPECT_EQ(echoed->output, "given\n\xFFx");
    EXPECT_EQ(echoed->text(), "given\n\xEF\xBF\xBDx");

    // `cat` meets the end of /dev/null at once; inheriting our standard input could leave it
    // waiting.
    auto noInput = shell("cat; echo end");
    ASSERT_TRUE(noInput);
    EXPECT_EQ(noInput->output, "end\n");

    // A child that never reads its input does not stall the run.
    auto ignores = shell("exit 0", 10, {}, std::string(1 << 20, 'x'));
    ASSERT_TRUE(ignores);
    EXPECT_TRUE(ignores->succeeded());

    // A given environment replaces ours entirely, and `run` adds no PATH of its own to it.
    auto environment = DevTool::run("/usr/bin/env", {}, DevTool::Environment{{"ONLY", "this"}}, std::nullopt, 10);
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->output, "ONLY=this\n");
}

TEST(DevToolTest, BothStreamsPastAPipeBufferDoNotDeadlock) {
    // Each burst is larger than a usual 64 KiB pipe buffer. Reading standard output to its end
    // first would leave the child blocked on standard error.
    auto run = shell("head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->output.size(), 600000u);
    EXPECT_EQ(run->errors.size(), 300000u);
}

TEST(DevToolTest, AMissingToolGivesNoResult) {
    EXPECT_FALSE(DevTool::run("/nonexistent/tool", {}, std::nullopt, std::nullopt, 1));
    EXPECT_FALSE(DevTool::run("sh", {"-c", "true"}, std::nullopt, std::nullopt, 1));  // a name, not a path
    EXPECT_FALSE(DevTool::run("/etc/hostname", {}, std::nullopt, std::nullopt, 1));   // not executable
}

TEST(DevToolTest, ATimeOutEndsTheGroupEvenWhenTermIsIgnored) {
    const auto start = Clock::now();
    // An ignored signal stays ignored in child processes, so the sleeps disregard SIGTERM as well.
    // After 0.2 s of time-out and 0.3 s of grace only SIGKILL ends them.
    auto run = shell("trap '' TERM; sleep 30 & wait; sleep 30", 0.2, {0.3, 0.5});
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->timedOut);
    EXPECT_FALSE(run->succeeded());
    EXPECT_EQ(run->status, SIGKILL);
    EXPECT_LT(secondsSince(start), 5);

    // Without the trap SIGTERM is enough, so the status is its number and not that of SIGKILL.
    auto terminated = shell("sleep 30", 0.2, {0.3, 0.5});
    ASSERT_TRUE(terminated);
    EXPECT_TRUE(terminated->timedOut);
    EXPECT_EQ(terminated->status, SIGTERM);
}

TEST(DevToolTest, ADescendantOutsideTheGroupCannotHoldTheRun) {
    // The grandchild leaves the group and keeps the pipes open for seconds.
    const auto start = Clock::now();
    // `setsid` moves the sleep into a new session and so out of the child's group, where a group
    // kill misses it. The run has to give up on the pipes after the 0.2 s drain, not after 8 s.
    auto run = shell("echo started; setsid sleep 8 & exit 0", 0.3, {0.3, 0.2});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->output, "started\n");
    EXPECT_FALSE(run->timedOut);  // the child itself had ended
    EXPECT_EQ(run->status, 0);
    EXPECT_LT(secondsSince(start), 5);
}

TEST(DevToolTest, OutputPastTheLimitIsDropped) {
    // Ten bytes too many: exactly the limit is kept, and the excess shows only in `outputCut`.
    auto run = shell("head -c " + std::to_string(DevTool::outputLimit + 10) + " /dev/zero");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->output.size(), DevTool::outputLimit);
    EXPECT_TRUE(run->outputCut);
}

TEST(DevToolTest, InTheBackgroundTheResultComesToTheMainLoop) {
    ActivityTestWorld test;
    std::optional<DevToolRun> result;
    bool done = false;
    DevTool::runInBackground("/bin/echo", {"hi"}, std::nullopt, 5, [&](std::optional<DevToolRun> run) {
        EXPECT_TRUE(platform::RunLoop::isMainThread());
        result = std::move(run);
        done = true;
    });
    // The completion refers to locals of this test, so the loop must run until it has been called.
    ASSERT_TRUE(test.loop.runUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, "hi\n");
}

// A sequence cut short gives one replacement, not one per byte: E2 82 becomes a single U+FFFD. A
// stray continuation byte after a whole character gets its own. The explicit length of 3 carries
// the NUL, where a plain literal would end.
TEST(DevTextTest, IllFormedBytesBecomeReplacements) {
    EXPECT_EQ(decodedUtf8("a\xC3"), "a\xEF\xBF\xBD");
    EXPECT_EQ(decodedUtf8("\xE2\x82"), "\xEF\xBF\xBD");
    EXPECT_EQ(decodedUtf8("\xC3\xA9\x80"), "\xC3\xA9\xEF\xBF\xBD");
    EXPECT_EQ(decodedUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace pellucor::kit
