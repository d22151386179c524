#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_tool.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {
namespace {

using platform::Date;

// A home of real files: Claude's account and one session, a Gemini chat,
// a Droid conversation.
class UsageTool : public ::testing::Test {
  protected:
    UsageTool() {
        const double now = std::floor(Date::now().unixTime());
        home_.write(".claude.json",
                    R"({"oauthAccount":{"userRateLimitTier":"default_claude_max_5x"},"cachedUsageUtilization":{)"
                    R"("fetchedAtMs":)" +
                        std::to_string(static_cast<long long>((now - 300) * 1000)) +
                        R"(,"utilization":{"five_hour":{"utilization":42.5,"resets_at":)" +
                        std::to_string(now + 3 * 3600 + 40) + R"(},"seven_day":{"utilization":91,"resets_at":)" +
                        std::to_string(now + 10 * 86400) + "}}}}");
        start_ = Date::fromUnixTime(now + 2);
        home_.write(".claude/projects/app/s.jsonl", testing::claudeLine("m1", "r1", start_, 100, 50));
        home_.write(".gemini/tmp/h/chats/c.jsonl", R"({"id":"g1","type":"gemini","timestamp":")" + start_.iso8601() +
                                                       R"(","tokens":{"total":12}})"
                                                       "\n");
        home_.write(".factory/sessions/a.settings.json", R"({"tokenUsage":{"inputTokens":7}})");
    }

    DevTool::Environment environment() const {
        return DevTool::environment({{"HOME", home_.path()},
                                     {"XDG_DATA_HOME", home_ / ".local/share"},
                                     {"TZ", "UTC"},
                                     {"LC_ALL", "en_US.UTF-8"},
                                     {"LANG", "en_US.UTF-8"}});
    }

    testing::UsageFixtureHome home_;
    Date start_;
};

TEST_F(UsageTool, PrintsEveryInstalledToolsFiguresInItsWords) {
    const auto run = runPellucor({"usage"}, environment());
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string& out = run.output;
    EXPECT_NE(out.find("Claude Code (Max 5\u00d7), figures 5 min ago\n  5 hours: 43%, plenty. Resets "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" \u00b7 in 3 hr\n  This week: 91%, nearly gone. Resets "), std::string::npos) << out;
    EXPECT_NE(out.find("  Tokens: today 150, this week 150"), std::string::npos) << out;
    EXPECT_NE(out.find("  Status line: not connected\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Gemini CLI\n  Limits: \u2013. No figures yet\n  Tokens: today 12, this week 12"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Droid\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Codex"), std::string::npos) << out;

    const auto parsed = nlohmann::json::parse(runPellucor({"--json", "usage"}, environment()).output);
    EXPECT_EQ(parsed["tools"][0]["rows"][0]["level"], "plenty");
    EXPECT_EQ(parsed["tools"][0]["tokens"]["week"], 150);
}

TEST_F(UsageTool, AnEmptyHomeHasNoTools) {
    testing::UsageFixtureHome empty;
    const auto run = runPellucor(
        {"usage"}, DevTool::environment({{"HOME", empty.path()}, {"XDG_DATA_HOME", empty / ".local/share"}}));
    EXPECT_EQ(run.output, "No AI coding tools found in the home folder\n");
}

TEST_F(UsageTool, WatchFollowsALogAsItGrows) {
    auto options = pellucorWatching({"usage"}, environment());
    options.standardError = platform::ProcessStream::null();
    options.grouping = platform::ProcessOptions::Grouping::processGroup;
    auto spawned = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(spawned);
    auto child = std::move(spawned).value();
    std::string output;
    // Reads until `text` has appeared, for at most 30 s of real time.
    const auto readUntil = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{child.standardOutput(), POLLIN, 0};
            if (poll(&readable, 1, 1000) <= 0) continue;
            char bytes[4096];
            const ssize_t got = read(child.standardOutput(), bytes, sizeof bytes);
            if (got <= 0) break;
            output.append(bytes, static_cast<std::size_t>(got));
        }
        return output.find(text) != std::string::npos;
    };
    EXPECT_TRUE(readUntil("Tokens: today 150, this week 150")) << output;
    home_.append(".claude/projects/app/s.jsonl", testing::claudeLine("m2", "r2", start_ + 1, 1000, 0));
    EXPECT_TRUE(readUntil("Tokens: today 1.15K, this week 1.15K")) << output;
    child.terminate(2);
}

}  // namespace
}  // namespace pellucor::kit
