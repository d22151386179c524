#include "kit/system/health/tool_output.h"

#include <gtest/gtest.h>

#include <chrono>

namespace pellucor::kit {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::optional<std::string> shell(const std::string& script, double timeout = 10) {
    return toolOutput("/bin/sh", {"-c", script}, timeout, {.grace = 0.3, .drain = 0.2});
}

TEST(ToolOutputTest, GivesStandardOutputOnlyOnSuccess) {
    struct Case {
        const char* script;
        std::optional<std::string> output;
    };
    const Case cases[] = {
        {"echo out; echo noise >&2", "out\n"},
        {"printf ''", ""},
        {"echo partial; exit 1", std::nullopt},
        {"kill -9 $$", std::nullopt},
        // Input is the null device: the first read sees its end.
        {"if read line; then echo line; else echo end; fi", "end\n"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(shell(entry.script), entry.output) << entry.script;
}

TEST(ToolOutputTest, ArgumentsPassAsTheyAreWithoutAShell) {
    EXPECT_EQ(toolOutput("/bin/echo", {"a b", "$HOME", "*"}, 10), "a b $HOME *\n");
}

TEST(ToolOutputTest, AMissingOrRelativePathFailsAtOnce) {
    const auto start = Clock::now();
    EXPECT_EQ(toolOutput("/nonexistent/tool", {}, 10), std::nullopt);
    EXPECT_EQ(toolOutput("sh", {"-c", "echo found"}, 10), std::nullopt);
    EXPECT_LT(secondsSince(start), 2);
}

TEST(ToolOutputTest, SeveralMegabytesComeThroughWhole) {
    const auto output = toolOutput("/usr/bin/head", {"-c", "6000000", "/dev/zero"}, 10);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->size(), 6000000u);
}

TEST(ToolOutputTest, ATimeOutEndsTheToolAndItsChildren) {
    struct Case {
        const char* script;
        std::optional<std::string> output;
    };
    const Case cases[] = {
        {"echo early; sleep 30", std::nullopt},
        // Deaf to SIGTERM: the group's SIGKILL follows the grace.
        {"trap '' TERM; echo early; sleep 30", std::nullopt},
        // Exits at once, but a child it left keeps the pipe open: the run
        // ends at the time-out with what the tool itself said.
        {"echo early; sleep 30 & exit 0", "early\n"},
    };
    for (const auto& entry : cases) {
        const auto start = Clock::now();
        EXPECT_EQ(shell(entry.script, 0.4), entry.output) << entry.script;
        EXPECT_LT(secondsSince(start), 5) << entry.script;
    }
}

}  // namespace
}  // namespace pellucor::kit
