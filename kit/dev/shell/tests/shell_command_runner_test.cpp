/*
 * Runs real zsh children while a virtual main loop holds the clock, so time limits and grace
 * periods pass without real waiting. The fixture's `onFinish` appends each result to `results`,
 * and the tests wait for that list to reach a count before they read the newest entry.
 * `waitForLine` is for commands that must have reached a certain point before they are stopped.
 */
#include "kit/dev/shell/shell_command_runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

class ShellCommandRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        runner = ShellCommandRunner::make();
        // Keeps the user's own zsh startup files from changing what the commands print.
        runner->readsStartupFiles = false;
        runner->onFinish = [this](const platform::UUID& id, const ShellCommandResult& result) {
            // A run has already left `running` when its result is reported.
            EXPECT_FALSE(runner->isRunning(id));
            results.push_back(result);
        };
    }
    // Each call makes a new id, so a test that needs the same run twice must keep the object.
    ShellCommand command(std::string text, double timeLimit = 600) {
        ShellCommand made;
        made.id = platform::UUID::random();
        made.command = std::move(text);
        made.folder = "/tmp";
        made.timeLimit = timeLimit;
        return made;
    }
    // Real children and virtual time: let the threads post, then move the
    // clock a step, until `count` results are in.
    void waitForResults(size_t count, double step = ShellCommandRunner::drainStep) {
        // The rounds are bounded so a lost result fails the test instead of hanging it. At the
        // default step the advances add up to at most 400 × 0.05 = 20 s, far below the 600 s
        // limit, so waiting doesn't time a command out.
        for (int i = 0; i < 400 && results.size() < count; ++i) {
            loop.runUntil([&] { return results.size() >= count; }, std::chrono::milliseconds(20));
            if (results.size() < count) loop.advance(step);
        }
        ASSERT_EQ(results.size(), count);
    }

    void waitForLine(const platform::UUID& id, const std::string& line) {
        // The condition is never true, so each pass gives the loop its full 10 ms. The clock isn't
        // advanced here, which leaves time limits and grace periods where they were.
        for (int i = 0; i < 500 && runner->latestLine(id) != line; ++i)
            loop.runUntil([] { return false; }, std::chrono::milliseconds(10));
        ASSERT_EQ(runner->latestLine(id), line);
    }

    // Declared before the runner so that it is destroyed after it.
    platform::VirtualMainLoop loop;
    std::shared_ptr<ShellCommandRunner> runner;
    std::vector<ShellCommandResult> results;
};

TEST_F(ShellCommandRunnerTest, Arguments) {
    EXPECT_EQ(ShellCommandRunner::startupWrapper().size(), 149u);
    EXPECT_EQ(ShellCommandRunner::arguments("ls", false), (std::vector<std::string>{"-fc", "ls"}));
    // After `-c` and its text, zsh takes the next argument as `$0` and the one after as `$1`, so
    // "zsh" fills the first place and the command, leading space kept, the second.
    EXPECT_EQ(ShellCommandRunner::arguments(" ls", true),
              (std::vector<std::string>{"-lc", ShellCommandRunner::startupWrapper(), "zsh", " ls"}));
}

TEST_F(ShellCommandRunnerTest, OutcomesAndExitCodes) {
    auto ok = command("echo out; echo err >&2");
    ASSERT_TRUE(runner->start(ok));
    EXPECT_TRUE(runner->isRunning(ok.id));
    EXPECT_FALSE(runner->start(ok));  // running already
    waitForResults(1);
    EXPECT_EQ(results[0].outcome, ShellCommandOutcome::succeeded);
    EXPECT_EQ(results[0].exitCode, 0);
    // Both streams share one pipe, so the order of printing is kept.
    EXPECT_EQ(results[0].output, "out\nerr\n");
    EXPECT_EQ(results[0].lastLine, "err");

    ASSERT_TRUE(runner->start(command("exit 3")));
    waitForResults(2);
    EXPECT_EQ(results[1].outcome, ShellCommandOutcome::failed);
    EXPECT_EQ(results[1].exitCode, 3);

    EXPECT_FALSE(runner->start(command(" \n ")));
    // A refused command reports nothing, so the count stays at 2.
    EXPECT_EQ(results.size(), 2u);
    EXPECT_TRUE(runner->start(ok));  // again, once finished
    waitForResults(3);
}

TEST_F(ShellCommandRunnerTest, StopsAndTimeLimits) {
    auto dies = command("sleep 30");
    ASSERT_TRUE(runner->start(dies));
    runner->stop(dies.id);
    // A second stop changes nothing: there is still one result.
    runner->stop(dies.id);
    waitForResults(1);
    EXPECT_EQ(results[0].outcome, ShellCommandOutcome::stopped);
    // 128 + 15, the shell's way of giving death by SIGTERM.
    EXPECT_EQ(results[0].exitCode, 143);

    auto stubborn = command("trap '' TERM; echo ready; while true; do sleep 0.05; done");
    ASSERT_TRUE(runner->start(stubborn));
    // Without this wait the stop could arrive before the trap is set, and SIGTERM would end the
    // shell.
    waitForLine(stubborn.id, "ready");
    runner->stop(stubborn.id);
    waitForResults(2, 0.25);  // reaches the kill 2 s on
    EXPECT_EQ(results[1].outcome, ShellCommandOutcome::stopped);
    // 128 + 9: SIGTERM was ignored, so SIGKILL followed after `killGrace`, eight steps of 0.25 s.
    EXPECT_EQ(results[1].exitCode, 137);

    auto catches = command("trap 'exit 0' TERM; echo ready; while true; do sleep 0.05; done");
    ASSERT_TRUE(runner->start(catches));
    waitForLine(catches.id, "ready");
    runner->stop(catches.id);
    waitForResults(3);
    // The request decides the outcome, even though the shell left with 0.
    EXPECT_EQ(results[2].outcome, ShellCommandOutcome::stopped);
    EXPECT_EQ(results[2].exitCode, 0);

    auto slow = command("sleep 30", 0.2);
    ASSERT_TRUE(runner->start(slow));
    loop.advance(0.5);
    EXPECT_TRUE(runner->isRunning(slow.id));  // the limit is at least a second
    // The clock now stands 1.0 s after the start, where the raised limit falls.
    loop.advance(0.5);
    waitForResults(4);
    EXPECT_EQ(results[3].outcome, ShellCommandOutcome::timedOut);
}

TEST_F(ShellCommandRunnerTest, FoldersEnvironmentAndLeftoverChildren) {
    auto missing = command("true");
    missing.folder = "/nonexistent/place";
    EXPECT_TRUE(runner->start(missing));
    // Reported from inside `start`, with no turn of the loop.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, ShellCommandOutcome::couldNotStart);
    EXPECT_EQ(results[0].lastLine, "No folder at /nonexistent/place");
    EXPECT_EQ(results[0].exitCode, std::nullopt);

    ::setenv("PELLUCOR_PROBE", "inherited", 1);
    auto probe = command("echo \"[$PELLUCOR_PROBE]\"");
    // A given environment replaces the inherited one, so even an empty map hides the variable;
    // without the argument it is inherited.
    ASSERT_TRUE(runner->start(probe, ShellCommandRunner::Environment{}));
    waitForResults(2);
    EXPECT_EQ(results[1].lastLine, "[]");
    ASSERT_TRUE(runner->start(probe));
    waitForResults(3);
    EXPECT_EQ(results[2].lastLine, "[inherited]");

    // A background child keeps the pipe; the result comes without its later output.
    auto leaves = command("echo first; (sleep 1; echo late) &");
    ASSERT_TRUE(runner->start(leaves));
    waitForResults(4);
    EXPECT_EQ(results[3].output, "first\n");
    EXPECT_EQ(results[3].outcome, ShellCommandOutcome::succeeded);

    // A shell that can't be launched is also reported before `start` returns, so `bad` is filled
    // at once.
    auto badShell = ShellCommandRunner::make("/nonexistent/zsh");
    std::vector<ShellCommandResult> bad;
    badShell->onFinish = [&](const auto&, const auto& result) { bad.push_back(result); };
    EXPECT_TRUE(badShell->start(command("true")));
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].lastLine, "Couldn\u2019t start /bin/zsh");
}

TEST_F(ShellCommandRunnerTest, LatestLine) {
    auto printing = command("printf 'a\\nb\\n'; sleep 30");
    EXPECT_EQ(runner->latestLine(printing.id), std::nullopt);
    ASSERT_TRUE(runner->start(printing));
    // The sleep keeps the shell alive, so this line is read during the run.
    waitForLine(printing.id, "b");
    runner->stop(printing.id);
    waitForResults(1);
}

}  // namespace
}  // namespace pellucor::kit
