/*
 * Runs real shell children through the helper process and checks output, input and ending. Output
 * lines and the end arrive through callbacks on the main loop, so the recorded fields change while
 * a test runs the loop. The children need real time whatever the virtual clock says, hence the
 * polling waits and sleeps. The tests cover output that outruns the loop, children that outlive or
 * escape the helper, ignored termination, and input that nobody reads.
 */
#include "kit/media/nowplaying/media_helper_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

// A helper under /bin/sh whose lines and end this test records.
class MediaHelperProcessTest : public ::testing::Test {
  protected:
    // The callbacks write to the fixture, so a test must see its helper end or stop running the
    // loop before the fixture goes.
    std::shared_ptr<MediaHelperProcess> start(const std::string& script, bool withInput = false) {
        return MediaHelperProcess::start(
            {"/bin/sh", "-c", script}, withInput,
            [this](std::uint64_t, std::vector<std::string> given) {
                ++batches;
                lines.insert(lines.end(), given.begin(), given.end());
            },
            [this](std::uint64_t, platform::ExitStatus status) { ended = status; });
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        // Short rounds: some conditions are bytes a pipe took, which no main-loop work announces.
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The deadline uses the steady clock because the children don't follow the loop's virtual
        // time.
        while (!loop.runUntil(done, std::chrono::milliseconds(10)))
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    }
    // Gone, or a zombie no longer ours to wait for.
    static bool processGone(const std::string& pidText) {
        const pid_t pid = std::stoi(pidText);
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        // The state letter stands two places after the last ")". Searching from the end matters
        // because the command name in parentheses may hold spaces or ")" itself.
        return line.substr(line.rfind(')') + 2, 1) == "Z";
    }
    // Reads the first line; a file not yet written gives an empty string, so it can be polled.
    std::string file(const std::string& name) {
        std::ifstream in(folder / name);
        std::string text;
        std::getline(in, text);
        return text;
    }

    platform::VirtualMainLoop loop;
    platform::testing::TemporaryFolder folder;
    int batches = 0;
    std::vector<std::string> lines;
    std::optional<platform::ExitStatus> ended;
};

TEST_F(MediaHelperProcessTest, AFloodWaitsForTheMainLoopToTakeEachBatch) {
    auto helper = start(R"(i=0; while :; do echo "line $i"; i=$((i+1)); done)");
    ASSERT_TRUE(waitFor([&] { return batches > 0; }));
    // The main loop is busy: the helper may fill the pipe, no more.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One pass takes exactly one batch although output has been waiting for 300 ms: the next is
    // handed over after the previous one is taken.
    const int before = batches;
    loop.loop().runPass();
    EXPECT_EQ(batches - before, 1);
    ASSERT_TRUE(waitFor([&] { return batches > before + 20; }));
    // Nothing is lost on the way: the lines keep their order.
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], "line " + std::to_string(i));
    helper->terminate();
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }));
    // The script loops for ever, so a signal is what ended it.
    EXPECT_EQ(ended->kind, platform::ExitStatus::Kind::signalled);
}

TEST_F(MediaHelperProcessTest, AnEndIsSeenWhileAChildHoldsTheOutputAndTheGroupGoesWithIt) {
    // The background sleep inherits the output and holds it open for 30 s, so waiting for the
    // output to close would report the end far too late.
    auto helper = start("sleep 30 & echo $! > '" + (folder / "child") + "'; echo one; exit 1");
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }));
    EXPECT_EQ(*ended, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 1}));
    // The line printed just before the exit is delivered before the end is reported.
    EXPECT_EQ(lines, std::vector<std::string>{"one"});
    ASSERT_FALSE(file("child").empty());
    // The sleep would last 30 s by itself, so being gone within 2 s shows it was ended.
    EXPECT_TRUE(waitFor([&] { return processGone(file("child")); }, std::chrono::seconds(2)));
}

// A child that left the helper's session is out of reach of its group's
// signals: it comes back to us when the helper ends, and is ended and reaped
// before the end is reported, with what it started itself.
TEST_F(MediaHelperProcessTest, AChildThatLeftTheSessionIsEndedAndReapedWithTheHelper) {
    // The inner shell receives the path of the grandchild file as its $0 and notes the process it
    // starts there.
    auto helper = start("setsid sh -c 'sleep 30 & echo $! > \"$0\"; sleep 30' '" + (folder / "grandchild") +
                        "' & echo $! > '" + (folder / "child") + "'; echo ready; sleep 30");
    // "ready" may be printed before the inner shell has written its file, so both are awaited.
    ASSERT_TRUE(waitFor([&] { return !lines.empty() && !file("grandchild").empty(); }));
    helper->terminate(0.2);
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }, std::chrono::seconds(5)));
    for (const char* name : {"child", "grandchild"}) {
        ASSERT_FALSE(file(name).empty()) << name;
        // Stricter than processGone(): a zombie still has its /proc entry and would fail here.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + file(name))) << name << " " << file(name);
    }
}

TEST_F(MediaHelperProcessTest, AHelperThatIgnoresTerminationIsKilledAfterTheGrace) {
    auto helper = start("trap '' TERM; echo $$ > '" + (folder / "pid") + "'; echo ready; while :; do sleep 1; done");
    // "ready" is printed after the trap is set and the pid written, so termination can't arrive
    // too early.
    ASSERT_TRUE(waitFor([&] { return !lines.empty(); }));
    helper->terminate(0.2);
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }, std::chrono::seconds(5)));
    // SIGTERM is ignored, so after the 0.2 s grace the status must name SIGKILL.
    EXPECT_EQ(*ended, (platform::ExitStatus{platform::ExitStatus::Kind::signalled, SIGKILL}));
    EXPECT_TRUE(processGone(file("pid")));
    EXPECT_TRUE(MediaHelperProcess::waitUntilAllEnded(5));
}

TEST_F(MediaHelperProcessTest, WritesToAHelperThatNeverReadsNeitherBlockNorGrowPastTheLimit) {
    auto helper = start("echo ready; exec sleep 30", true);
    ASSERT_TRUE(waitFor([&] { return !lines.empty(); }));
    int refused = 0;
    // 20000 lines of 14 bytes with the line break make 280000 bytes, more than the pipe and the
    // queue take together, so some must be refused.
    for (int i = 0; i < 20000; ++i)
        if (!helper->writeLine("seek k 100.00")) ++refused;
    EXPECT_GT(refused, 0);
    EXPECT_LE(helper->queuedInputBytes(), MediaHelperProcess::inputLimit);
    EXPECT_EQ(helper->inputDrains(), 0u);
    helper->closeInput();
    // Once the input is closed a line is refused even though the helper still runs.
    EXPECT_FALSE(helper->writeLine("seek k 1.00"));
    helper->terminate();
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }));
}

TEST_F(MediaHelperProcessTest, WhatWaitsReachesAHelperThatReadsLate) {
    const std::string copy = (folder / "input");
    // The 0.3 s delay lets the pipe fill and lines queue up before cat starts reading.
    auto helper = start("echo ready; sleep 0.3; exec cat > '" + copy + "'", true);
    ASSERT_TRUE(waitFor([&] { return !lines.empty(); }));
    std::size_t sent = 0;
    // Stops at the first refused line, so the count holds just what was accepted, with the line
    // break added to each.
    for (int i = 0; helper->writeLine("cmd k " + std::to_string(i)); ++i)
        sent += ("cmd k " + std::to_string(i) + "\n").size();
    ASSERT_TRUE(waitFor([&] { return helper->queuedInputBytes() == 0; }));
    EXPECT_GE(helper->inputDrains(), 1u);
    // Closed after the queue has emptied; cat then reads to the end and exits without being
    // terminated.
    helper->closeInput();
    ASSERT_TRUE(waitFor([&] { return ended.has_value(); }));
    std::ifstream in(copy, std::ios::binary | std::ios::ate);
    // The file was opened at its end, so the position is its size, and equality means no byte was
    // lost or repeated.
    EXPECT_EQ(static_cast<std::size_t>(in.tellg()), sent);
}

}  // namespace
}  // namespace pellucor::kit
