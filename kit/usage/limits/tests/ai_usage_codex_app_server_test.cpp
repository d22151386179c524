/*
 * Runs the real client against a fake server process and checks the report, the exact requests
 * sent, and that a misbehaving child is ended in time. A test picks a behaviour by name; ask()
 * writes it to a file beside a symlink to the fake, starts the exchange with short bounds, and
 * returns what the client made of it. The fake leaves its log and the grandchild's process number
 * in the same home, where they are read afterwards.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/limits/ai_usage_codex_app_server.h"

namespace pellucor::kit {
namespace {

using platform::Date;

// The fake server under the name "codex" in a fixture home, with its mode.
class AppServerTest : public ::testing::Test {
  protected:
    std::optional<AIUsageReport> ask(const std::string& mode, const std::string& limits = "{}") {
        // The fake derives the names of its mode and log files from argv[0], so it must be started
        // through this link to find them in the fixture home.
        const std::string codex = home_ / "codex";
        ::symlink(PELLUCOR_FAKE_CODEX, codex.c_str());
        home_.write("codex.mode", mode + "\n" + limits);
        AIUsageCodex::AppServerLimits bounds;
        bounds.deadline = 1.5;
        bounds.grace = 0.2;
        // A cap of 1 MiB, which the endless output of "flood" soon reaches.
        bounds.largestBuffer = 1 << 20;
        return AIUsageCodex::askAppServer(codex, "pellucor", "Pellucor", AIUsageHome::at(home_.path()), bounds);
    }
    std::string received() {
        std::ifstream log(home_ / "codex.log");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }
    testing::UsageFixtureHome home_;
};

TEST_F(AppServerTest, AnAnswerIsALiveReport) {
    // 18000 seconds are the full 300 minutes of the window. With nothing used and the reset a
    // whole window away, the limit counts as not started.
    const double resets = Date::now().unixTime() + 18000;
    const auto report = ask("answer", R"({"planType":"pro","primary":{"usedPercent":0,"windowDurationMins":300,)"
                                      R"("resetsAt":)" +
                                          std::to_string(resets) + "}}");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->source, AIUsageReport::Source::live);
    EXPECT_EQ(report->plan, "Pro");
    ASSERT_EQ(report->limits.size(), 1u);
    EXPECT_TRUE(report->limits[0].notStarted);
    // Compared byte for byte, so key order matters too. The middle message has no id because it is
    // a notification and expects no answer.
    EXPECT_EQ(
        received(),
        R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"pellucor","title":"Pellucor","version":"0.1"}}})"
        "\n"
        R"({"method":"initialized"})"
        "\n"
        R"({"id":2,"method":"account/rateLimits/read","params":{"excludeResetCreditDetails":true}})"
        "\n");
}

TEST_F(AppServerTest, AnErrorToInitializeStillAsks) {
    EXPECT_TRUE(ask("error-init", R"({"primary":{"usedPercent":3}})"));
}

// Every misbehaviour ends in no report, soon, with the child's group gone.
TEST_F(AppServerTest, MisbehavingServersGiveNoReportAndNeverHang) {
    for (const std::string mode : {"no-limits", "garbage", "silent", "ignore-term", "grandchild", "flood"}) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(ask(mode)) << mode;
        const auto took = std::chrono::steady_clock::now() - started;
        // The bound leaves room for the 1.5 second deadline plus the 0.2 second grace period.
        EXPECT_LT(took, std::chrono::seconds(3)) << mode;
        std::remove((home_ / "codex").c_str());
    }
}

TEST_F(AppServerTest, AGrandchildHoldingThePipeEndsWithTheGroup) {
    // The direct child exits at once, while its own child ignores SIGTERM and keeps the output
    // pipe open.
    EXPECT_FALSE(ask("grandchild"));
    pid_t grandchild = 0;
    std::ifstream(home_ / "codex.pid") >> grandchild;
    ASSERT_GT(grandchild, 0);
    // Killed with the group: gone, or a zombie left for its new parent, once
    // the kernel has finished it.
    const auto ended = [&] {
        std::string stat;
        std::getline(std::ifstream("/proc/" + std::to_string(grandchild) + "/stat"), stat);
        // The state letter follows the parenthesized process name, hence the search for ") ". An
        // empty line means the process no longer exists.
        const auto state = stat.find(") ");
        return stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z');
    };
    bool gone = ended();
    // Waits at most about one second, 100 times 10 ms.
    for (int attempt = 0; attempt < 100 && !gone; ++attempt) {
        ::usleep(10000);
        gone = ended();
    }
    EXPECT_TRUE(gone);
}

TEST_F(AppServerTest, AMissingExecutableGivesNoReport) {
    EXPECT_FALSE(AIUsageCodex::askAppServer(home_ / "nothing", "a", "b", AIUsageHome::at(home_.path())));
}

}  // namespace
}  // namespace pellucor::kit
