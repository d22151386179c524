// The shared time documents through `pellucor`, two processes at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {
namespace {

using ::testing::HasSubstr;

class TimeDocumentsToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellucor-time-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/runtime");
        std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    DevTool::Environment environment() const {
        return {{"HOME", folder},
                {"XDG_DATA_HOME", folder + "/data"},
                {"XDG_RUNTIME_DIR", folder + "/runtime"},
                {"PATH", "/usr/bin:/bin"}};
    }
    // `pellucor --watch ARGUMENTS`, its output on a pipe.
    platform::Result<platform::ChildProcess, platform::OSError> watching(
        const std::vector<std::string>& arguments) const {
        return platform::ChildProcess::spawn(pellucorWatching(arguments, environment()));
    }
    DevToolRun pellucor(const std::vector<std::string>& arguments) const {
        return runPellucor(arguments, environment(), 30);
    }

    // Reads what a watching process prints until `wanted` shows up.
    static std::string readUntil(int descriptor, const std::string& wanted) {
        std::string seen;
        while (seen.find(wanted) == std::string::npos) {
            pollfd waiting{descriptor, POLLIN, 0};
            if (::poll(&waiting, 1, 20000) <= 0) break;
            char chunk[512];
            const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
            if (count <= 0) break;
            seen.append(chunk, static_cast<size_t>(count));
        }
        return seen;
    }

    // A second process changes the document while the first watches it.
    void expectWatcherSees(const std::string& subcommand, const std::vector<std::string>& change,
                           const std::string& wanted) {
        auto watcher = watching({subcommand});
        ASSERT_TRUE(watcher);
        EXPECT_THAT(readUntil(watcher->standardOutput(), "\n"), HasSubstr("no " + subcommand));
        const auto changed = pellucor(change);
        EXPECT_TRUE(changed.succeeded()) << changed.errors;
        EXPECT_THAT(readUntil(watcher->standardOutput(), wanted), HasSubstr(wanted));
        ::kill(watcher->pid(), SIGINT);
        auto status = watcher->waitFor(10);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->succeeded());
    }

    std::string folder;
};

TEST_F(TimeDocumentsToolTest, AWatcherSeesATimerAnotherProcessAdds) {
    expectWatcherSees("timers", {"timers", "add", "300", "tea"}, "tea");
    const auto listed = pellucor({"--json", "timers"});
    const auto timers = nlohmann::json::parse(listed.output)["timers"];
    ASSERT_EQ(timers.size(), 1u);
    const std::string id = timers[0]["id"];
    EXPECT_THAT(pellucor({"timers", "pause", id}).output, HasSubstr("\tpaused\t"));
    const auto again = pellucor({"timers", "pause", id});
    EXPECT_EQ(again.status, exitFailure);
    EXPECT_THAT(pellucor({"timers", "extend", id, "60"}).output, HasSubstr("\t6:00\t"));
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"timers", "add", "nan"}, {"timers", "add", "1e999"}, {"timers", "pause", "nope"}, {"timers", "x"}})
        EXPECT_EQ(pellucor(bad).status, exitUsage) << bad[2];
}

TEST_F(TimeDocumentsToolTest, AWatcherSeesAStopwatchAnotherProcessStarts) {
    expectWatcherSees("stopwatches", {"stopwatches", "start"}, "running");
}

TEST_F(TimeDocumentsToolTest, CountdownsAndToDosPrintTheirTexts) {
    EXPECT_THAT(pellucor({"countdowns", "add", "2001-01-01", "Epoch"}).output, HasSubstr(" days ago\tEpoch"));
    EXPECT_EQ(pellucor({"countdowns", "add", "2001-13-01"}).status, exitUsage);
    const std::string list = "00000000-0000-4000-8000-000000000001";
    EXPECT_THAT(pellucor({"todos", "add", list, "  milk "}).output, HasSubstr("[ ] "));
    EXPECT_EQ(pellucor({"todos", "add", list, " "}).status, exitFailure);
}

TEST_F(TimeDocumentsToolTest, TwoProcessesShareTheCamera) {
    auto holder = watching({"camera", "claim", "orvik"});
    ASSERT_TRUE(holder);
    EXPECT_THAT(readUntil(holder->standardOutput(), "\n"), HasSubstr("orvik\tclaimed"));
    EXPECT_THAT(pellucor({"camera"}).output, HasSubstr("orvik\tclaimed"));
    // Another process's claim reaches the holder, and so does its release.
    EXPECT_THAT(pellucor({"camera", "claim", "other"}).output, HasSubstr("other\tclaimed"));
    EXPECT_THAT(readUntil(holder->standardOutput(), "other\tclaimed"), HasSubstr("other\tclaimed"));
    EXPECT_THAT(pellucor({"camera", "release", "other"}).output, HasSubstr("other\treleased\t3 s"));
    EXPECT_THAT(readUntil(holder->standardOutput(), "other\treleased"), HasSubstr("other\treleased"));
    // Interrupted, the holder gives its claim up.
    ::kill(holder->pid(), SIGINT);
    auto status = holder->waitFor(10);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->succeeded());
    EXPECT_THAT(pellucor({"camera"}).output, HasSubstr("orvik\treleased"));
    EXPECT_EQ(pellucor({"camera", "hold"}).status, exitUsage);
}

TEST_F(TimeDocumentsToolTest, AKeepAwakeSessionIsSharedUntilStopped) {
    EXPECT_EQ(pellucor({"awake"}).output, "not keeping awake\n");
    EXPECT_THAT(pellucor({"awake", "start", "30"}).output, HasSubstr("keeping the display awake until "));
    EXPECT_THAT(pellucor({"awake"}).output, HasSubstr("keeping the display awake until "));
    EXPECT_EQ(pellucor({"awake", "start", "153722867280912931"}).status, exitUsage);
    // An end past what a calendar writes is refused, and one stored reads as such.
    EXPECT_EQ(pellucor({"awake", "start", "99999999999999999"}).status, exitUsage);
    const auto path = folder + "/data/Pellucor/Shared/keepawake.json";
    auto stored = nlohmann::json::parse(std::ifstream(path));
    stored["value"]["session"]["until"] = 1e308;
    std::ofstream(path) << stored.dump();
    EXPECT_EQ(pellucor({"awake"}).output, "keeping the display awake until a time beyond any calendar\n");
    EXPECT_EQ(nlohmann::json::parse(pellucor({"--json", "awake"}).output)["session"]["until"], nullptr);
    EXPECT_EQ(pellucor({"awake", "stop"}).output, "not keeping awake\n");
}

TEST_F(TimeDocumentsToolTest, AWatchSaysWhenTheSystemGrantsNoHold) {
    auto options = pellucorWatching({"--json", "awake", "start", "30"}, environment());
    // No login manager on this bus: the hold is not real, and the tool says so.
    options.environment->push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + folder + "/no-bus");
    auto watcher = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(watcher);
    const auto line = readUntil(watcher->standardOutput(), "\n");
    ::kill(watcher->pid(), SIGINT);
    ASSERT_TRUE(watcher->waitFor(10));
    const auto json = nlohmann::json::parse(line.substr(0, line.find('\n')));
    EXPECT_EQ(json["session"]["holding"], false);
    EXPECT_EQ(json["session"]["holdRefused"].get<std::string>().rfind("no login manager answered", 0), 0u) << line;
}

TEST_F(TimeDocumentsToolTest, APomodoroStartsPausesAndShowsTheWeek) {
    EXPECT_EQ(pellucor({"pomodoro"}).output, "Focus\tready\t25:00\tround 1 of 4\n");
    EXPECT_THAT(pellucor({"pomodoro", "start"}).output, HasSubstr("Focus\trunning\t"));
    EXPECT_THAT(pellucor({"pomodoro", "start"}).output, HasSubstr("Focus\tpaused\t"));
    EXPECT_THAT(pellucor({"pomodoro", "skip"}).output, HasSubstr("Short break\tready\t5:00"));
    const auto week = nlohmann::json::parse(pellucor({"--json", "focus"}).output)["week"];
    EXPECT_EQ(week.size(), 7u);
}

}  // namespace
}  // namespace pellucor::kit
