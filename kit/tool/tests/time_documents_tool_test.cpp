// The shared time documents through `pellucor`, two processes at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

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

    std::vector<std::string> environment() const {
        return {"HOME=" + folder, "XDG_DATA_HOME=" + folder + "/data", "XDG_RUNTIME_DIR=" + folder + "/runtime",
                "PATH=/usr/bin:/bin"};
    }
    platform::ProcessOptions options(std::vector<std::string> arguments) const {
        platform::ProcessOptions options;
        options.executable = PELLUCOR_TOOL;
        options.arguments = {PELLUCOR_TOOL};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = environment();
        return options;
    }
    platform::ProcessOutput pellucor(std::vector<std::string> arguments) const {
        auto output = platform::runProcess(options(std::move(arguments)), 30);
        EXPECT_TRUE(output);
        return output ? std::move(output.value()) : platform::ProcessOutput{platform::ExitStatus::unknown()};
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
        auto watching = options({"--watch", subcommand});
        watching.standardOutput = platform::ProcessStream::pipe();
        auto watcher = platform::ChildProcess::spawn(watching);
        ASSERT_TRUE(watcher);
        EXPECT_THAT(readUntil(watcher->standardOutput(), "\n"), HasSubstr("no " + subcommand));
        const auto changed = pellucor(change);
        EXPECT_TRUE(changed.status.succeeded()) << changed.standardError;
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
    const auto timers = nlohmann::json::parse(listed.standardOutput)["timers"];
    ASSERT_EQ(timers.size(), 1u);
    const std::string id = timers[0]["id"];
    EXPECT_THAT(pellucor({"timers", "pause", id}).standardOutput, HasSubstr("\tpaused\t"));
    const auto again = pellucor({"timers", "pause", id});
    EXPECT_EQ(again.status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 1}));
    EXPECT_THAT(pellucor({"timers", "extend", id, "60"}).standardOutput, HasSubstr("\t6:00\t"));
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"timers", "add", "nan"}, {"timers", "add", "1e999"}, {"timers", "pause", "nope"}, {"timers", "x"}})
        EXPECT_EQ(pellucor(bad).status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 2})) << bad[2];
}

TEST_F(TimeDocumentsToolTest, AWatcherSeesAStopwatchAnotherProcessStarts) {
    expectWatcherSees("stopwatches", {"stopwatches", "start"}, "running");
}

TEST_F(TimeDocumentsToolTest, CountdownsAndToDosPrintTheirTexts) {
    EXPECT_THAT(pellucor({"countdowns", "add", "2001-01-01", "Epoch"}).standardOutput, HasSubstr(" days ago\tEpoch"));
    EXPECT_EQ(pellucor({"countdowns", "add", "2001-13-01"}).status,
              (platform::ExitStatus{platform::ExitStatus::Kind::exited, 2}));
    const std::string list = "00000000-0000-4000-8000-000000000001";
    EXPECT_THAT(pellucor({"todos", "add", list, "  milk "}).standardOutput, HasSubstr("[ ] "));
    EXPECT_EQ(pellucor({"todos", "add", list, " "}).status,
              (platform::ExitStatus{platform::ExitStatus::Kind::exited, 1}));
}

TEST_F(TimeDocumentsToolTest, TwoProcessesShareTheCamera) {
    auto holding = options({"--watch", "camera", "claim", "orvik"});
    holding.standardOutput = platform::ProcessStream::pipe();
    auto holder = platform::ChildProcess::spawn(holding);
    ASSERT_TRUE(holder);
    EXPECT_THAT(readUntil(holder->standardOutput(), "\n"), HasSubstr("orvik\tclaimed"));
    EXPECT_THAT(pellucor({"camera"}).standardOutput, HasSubstr("orvik\tclaimed"));
    // Another process's claim reaches the holder, and so does its release.
    EXPECT_THAT(pellucor({"camera", "claim", "other"}).standardOutput, HasSubstr("other\tclaimed"));
    EXPECT_THAT(readUntil(holder->standardOutput(), "other\tclaimed"), HasSubstr("other\tclaimed"));
    EXPECT_THAT(pellucor({"camera", "release", "other"}).standardOutput, HasSubstr("other\treleased\t3 s"));
    EXPECT_THAT(readUntil(holder->standardOutput(), "other\treleased"), HasSubstr("other\treleased"));
    // Interrupted, the holder gives its claim up.
    ::kill(holder->pid(), SIGINT);
    auto status = holder->waitFor(10);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->succeeded());
    EXPECT_THAT(pellucor({"camera"}).standardOutput, HasSubstr("orvik\treleased"));
    EXPECT_EQ(pellucor({"camera", "hold"}).status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 2}));
}

TEST_F(TimeDocumentsToolTest, AKeepAwakeSessionIsSharedUntilStopped) {
    EXPECT_EQ(pellucor({"awake"}).standardOutput, "not keeping awake\n");
    EXPECT_THAT(pellucor({"awake", "start", "30"}).standardOutput, HasSubstr("keeping the display awake until "));
    EXPECT_THAT(pellucor({"awake"}).standardOutput, HasSubstr("keeping the display awake until "));
    EXPECT_EQ(pellucor({"awake", "start", "153722867280912931"}).status,
              (platform::ExitStatus{platform::ExitStatus::Kind::exited, 2}));
    EXPECT_EQ(pellucor({"awake", "stop"}).standardOutput, "not keeping awake\n");
}

TEST_F(TimeDocumentsToolTest, APomodoroStartsPausesAndShowsTheWeek) {
    EXPECT_EQ(pellucor({"pomodoro"}).standardOutput, "Focus\tready\t25:00\tround 1 of 4\n");
    EXPECT_THAT(pellucor({"pomodoro", "start"}).standardOutput, HasSubstr("Focus\trunning\t"));
    EXPECT_THAT(pellucor({"pomodoro", "start"}).standardOutput, HasSubstr("Focus\tpaused\t"));
    EXPECT_THAT(pellucor({"pomodoro", "skip"}).standardOutput, HasSubstr("Short break\tready\t5:00"));
    const auto week = nlohmann::json::parse(pellucor({"--json", "focus"}).standardOutput)["week"];
    EXPECT_EQ(week.size(), 7u);
}

}  // namespace
}  // namespace pellucor::kit
