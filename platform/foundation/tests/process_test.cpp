#include "platform/foundation/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/foundation/signals.h"
#include "temporary_folder.h"

using namespace pellucor::platform;
using pellucor::platform::testing::builtTool;
using pellucor::platform::testing::TemporaryFolder;

namespace {

ProcessOptions helper(std::vector<std::string> arguments) {
    ProcessOptions options;
    options.executable = builtTool("foundation_test_helper");
    options.arguments = {"foundation_test_helper"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    return options;
}

std::map<std::string, std::string> fields(const std::string& text) {
    std::map<std::string, std::string> result;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        result[line.substr(0, colon)] = value;
    }
    return result;
}

// Reads the child's "ready" line, so a signal is sent only once it has set up.
void awaitReady(ChildProcess& child) {
    std::string seen;
    char c;
    while (seen.find("ready\n") == std::string::npos && ::read(child.standardOutput(), &c, 1) == 1)
        seen += c;
    ASSERT_NE(seen.find("ready\n"), std::string::npos);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ProcessTest, ChildGetsOnlyWhatTheOptionsGive) {
    TemporaryFolder folder;
    // A descriptor of ours without close-on-exec must still not reach the child.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    // Our blocked termination signals and ignored SIGPIPE are not the child's.
    sigset_t term = terminationSignals(), previous;
    ::pthread_sigmask(SIG_BLOCK, &term, &previous);
    ignoreBrokenPipes();

    auto options = helper({"describe"});
    options.environment = std::vector<std::string>{"PELLUCOR_PROBE=a b;$(no shell)"};
    options.workingFolder = folder.path();
    options.grouping = ProcessOptions::Grouping::session;
    auto output = runProcess(options, 20.0);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(leaked);

    ASSERT_TRUE(output) << output.error().message;
    EXPECT_TRUE(output->status.succeeded());
    auto facts = fields(output->standardOutput);
    EXPECT_EQ(facts["fds"], "0 1 2");
    EXPECT_EQ(facts["cwd"], folder.path());
    EXPECT_EQ(facts["session-leader"], "1");
    EXPECT_EQ(facts["probe"], "a b;$(no shell)");
    EXPECT_EQ(facts["blocked"], "0000000000000000");
    // glibc itself ignores its two internal real-time signals in a spawned
    // child; the classic signals 1 to 31 must all have their default action.
    EXPECT_EQ(std::stoull(facts["ignored"], nullptr, 16) & 0x7FFFFFFFu, 0u) << facts["ignored"];
}

TEST(ProcessTest, RunCapturesBothStreamsAndTheExitStatus) {
    ProcessOptions options;
    options.executable = "/bin/sh";
    options.arguments = {"sh", "-c", "printf 'out %s' \"$1\"; printf err >&2; exit 3", "sh", "one two"};
    auto output = runProcess(options, 20.0);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->standardOutput, "out one two");
    EXPECT_EQ(output->standardError, "err");
    EXPECT_EQ(output->status, (ExitStatus{ExitStatus::Kind::exited, 3}));
    EXPECT_FALSE(output->timedOut);

    ProcessOptions bare;
    bare.executable = "true";  // looked up on PATH
    bare.arguments = {"true"};
    EXPECT_TRUE(runProcess(bare, 20.0)->status.succeeded());

    ProcessOptions missing;
    missing.executable = "/nonexistent/tool";
    missing.arguments = {"tool"};
    auto failed = runProcess(missing, 20.0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ENOENT);
}

TEST(ProcessTest, TimeOutEndsTheChildWithSigterm) {
    auto start = std::chrono::steady_clock::now();
    auto output = runProcess(helper({"sleep"}), 0.3, 20.0);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->timedOut);
    EXPECT_EQ(output->status, (ExitStatus{ExitStatus::Kind::signalled, SIGTERM}));
    EXPECT_LT(secondsSince(start), 15.0);
}

TEST(ProcessTest, ChildIgnoringSigtermIsKilledAfterTheGrace) {
    auto options = helper({"ignore-term"});
    options.standardOutput = ProcessStream::pipe();
    options.grouping = ProcessOptions::Grouping::processGroup;
    auto spawned = ChildProcess::spawn(options);
    ASSERT_TRUE(spawned);
    ChildProcess child = std::move(spawned).value();
    awaitReady(child);

    auto start = std::chrono::steady_clock::now();
    ExitStatus status = child.terminate(0.3);
    EXPECT_EQ(status, (ExitStatus{ExitStatus::Kind::signalled, SIGKILL}));
    EXPECT_GE(secondsSince(start), 0.3);
    EXPECT_EQ(::kill(child.pid(), 0), -1) << "the child was not reaped";
}

// What an interrupted run does on its way out: every child not reaped yet
// ends, the one that ignores SIGTERM after the grace, and the owners still reap.
TEST(ProcessTest, EndingLiveChildrenEndsEveryGroupAndKillsWhatIgnoresSigterm) {
    auto start = [](const char* command, ProcessOptions::Grouping grouping) {
        auto options = helper({command});
        options.standardOutput = ProcessStream::pipe();
        options.grouping = grouping;
        return ChildProcess::spawn(options);
    };
    auto patient = start("sleep", ProcessOptions::Grouping::processGroup);
    auto stubborn = start("ignore-term", ProcessOptions::Grouping::processGroup);
    auto alone = start("sleep", ProcessOptions::Grouping::none);
    ASSERT_TRUE(patient && stubborn && alone);
    awaitReady(*stubborn);

    endLiveChildren(0.3);
    EXPECT_EQ(patient->waitFor(20), (ExitStatus{ExitStatus::Kind::signalled, SIGTERM}));
    EXPECT_EQ(stubborn->waitFor(20), (ExitStatus{ExitStatus::Kind::signalled, SIGKILL}));
    EXPECT_EQ(alone->waitFor(20), (ExitStatus{ExitStatus::Kind::signalled, SIGTERM}));
    endLiveChildren(0.3);  // none left: nothing to wait for
}

TEST(ProcessTest, RunThatOutlivesItsTimeOutAndIgnoresSigtermIsKilledAfterTheGrace) {
    // The time-out leaves the helper ample time to start ignoring SIGTERM.
    auto output = runProcess(helper({"ignore-term"}), 1.0, 0.3);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->timedOut);
    EXPECT_EQ(output->status, (ExitStatus{ExitStatus::Kind::signalled, SIGKILL}));
    EXPECT_EQ(output->standardOutput, "ready\n");
}

TEST(ProcessTest, GrandchildHoldingThePipeDoesNotHangTheRun) {
    auto start = std::chrono::steady_clock::now();
    auto options = helper({"leave-grandchild"});
    options.arguments[0] = builtTool("foundation_test_helper");
    auto output = runProcess(options, 2.0, 0.5);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->status.succeeded());
    EXPECT_FALSE(output->timedOut);
    EXPECT_EQ(output->standardOutput, "ready\n");  // the grandchild's line, read before the group was ended
    EXPECT_LT(secondsSince(start), 15.0);
}

TEST(ProcessTest, WritingToAClosedPipeFailsInsteadOfKillingUs) {
    ignoreBrokenPipes();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    errno = 0;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
}

// What a helper leaves behind is ended; a child this process started by
// other means, still in its group, is not, and its status stays its owner's.
TEST(ProcessTest, AChildOfOurOwnGroupIsNoOrphanToEnd) {
    const auto since = processStartTime(::getpid());
    ASSERT_TRUE(since);
    const pid_t ours = ::fork();
    ASSERT_GE(ours, 0);
    if (ours == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_EQ(endAdoptedOrphans(*since, 0.1), 0);
    EXPECT_EQ(::kill(ours, 0), 0);
    ::kill(ours, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(ours, &status, 0), ours);
    EXPECT_TRUE(WIFSIGNALED(status));
}

// A helper's child that joined our own group is what the helper left once
// it was seen in the helper's tree; a fork of ours in the same group is not.
TEST(ProcessTest, WhatAChildLeftInOurOwnGroupIsEndedAndNothingElse) {
    becomeChildSubreaper();
    auto options = helper({"leave-in-parent-group"});
    options.standardInput = ProcessStream::pipe();
    options.standardOutput = ProcessStream::pipe();
    options.grouping = ProcessOptions::Grouping::processGroup;
    auto spawned = ChildProcess::spawn(options);
    ASSERT_TRUE(spawned);
    const auto started = processStartTime(spawned->pid());
    ASSERT_TRUE(started);
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && ::read(spawned->standardOutput(), &c, 1) == 1)
        line += c;
    ASSERT_EQ(line.rfind("ready ", 0), 0u) << line;
    const pid_t left = std::stoi(line.substr(6));
    ASSERT_EQ(::getpgid(left), ::getpgrp());
    noteDescendants();
    spawned->closeStandardInput();
    EXPECT_TRUE(spawned->wait().succeeded());
    const pid_t ours = ::fork();
    ASSERT_GE(ours, 0);
    if (ours == 0) {
        ::pause();
        ::_exit(0);
    }
    int status = 0;

    EXPECT_EQ(endAdoptedOrphans(*started, 5, spawned->pid()), 1);
    EXPECT_EQ(::kill(left, 0), -1) << "what the helper left runs on";
    if (::kill(left, SIGKILL) == 0) ::waitpid(left, &status, 0);
    EXPECT_EQ(::kill(ours, 0), 0);
    ::kill(ours, SIGKILL);
    EXPECT_EQ(::waitpid(ours, &status, 0), ours);
}

// Our children, in the kernel's lists of each thread's.
std::set<pid_t> ourChildren() {
    std::set<pid_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator tasks("/proc/self/task", error), end; !error && tasks != end;
         tasks.increment(error)) {
        std::ifstream listed(tasks->path() / "children");
        for (pid_t pid = 0; listed >> pid;)
            found.insert(pid);
    }
    return found;
}

// What a running child's background children leave comes back to us and is
// reaped as it ends, however long the child runs on; what we forked
// ourselves in our own group stays ours to reap.
TEST(ProcessTest, OrphansAreReapedAsTheyEndWhileTheChildRuns) {
    becomeChildSubreaper();
    const pid_t ours = ::fork();
    ASSERT_GE(ours, 0);
    if (ours == 0) ::_exit(0);
    ProcessOptions options;
    options.executable = "/bin/sh";
    options.arguments = {"sh", "-c",
                         "for i in 1 2 3 4 5 6 7 8; do (true &); (sleep 0.2 &); done; echo ready; exec sleep 60"};
    options.standardOutput = ProcessStream::pipe();
    options.grouping = ProcessOptions::Grouping::processGroup;
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child);
    awaitReady(*child);
    // Until the sleeps have ended; the child and our own fork stay.
    const std::set<pid_t> kept = {ours, child->pid()};
    std::set<pid_t> left = ourChildren();
    for (int waited = 0; waited < 1000 && left != kept; ++waited) {
        ::poll(nullptr, 0, 10);
        left = ourChildren();
    }
    EXPECT_EQ(left, kept);
    int status = 0;
    EXPECT_EQ(::waitpid(ours, &status, 0), ours);
    EXPECT_EQ(child->terminate(1), (ExitStatus{ExitStatus::Kind::signalled, SIGTERM}));
}

TEST(ProcessTest, WaitForGivesUpAndLaterReaps) {
    auto options = helper({"sleep"});
    options.standardOutput = ProcessStream::null();
    auto spawned = ChildProcess::spawn(options);
    ASSERT_TRUE(spawned);
    ChildProcess child = std::move(spawned).value();
    EXPECT_EQ(child.waitFor(0.05), std::nullopt);
    child.signal(SIGTERM);
    auto status = child.waitFor(20.0);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (ExitStatus{ExitStatus::Kind::signalled, SIGTERM}));
    EXPECT_EQ(child.tryWait(), status);
}

TEST(ProcessTest, ChildReapedBehindOurBackIsNotASuccess) {
    ProcessOptions options;
    options.executable = "/bin/true";
    options.arguments = {"true"};
    auto spawned = ChildProcess::spawn(options);
    ASSERT_TRUE(spawned);
    ChildProcess child = std::move(spawned).value();
    int raw = 0;
    ASSERT_EQ(::waitpid(child.pid(), &raw, 0), child.pid());  // as a SIGCHLD handler would
    EXPECT_FALSE(child.wait().succeeded());
    EXPECT_EQ(child.status(), ExitStatus::unknown());
}

}  // namespace
