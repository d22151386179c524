/*
 * Pins how Claude's limits are read from two sources: the usage cached in the account file, and
 * the figures that arrive through the status line. The config tests hand JSON text straight to the
 * parser and use a fixture home only where the presence of a file matters. The status line fixture
 * keeps one home per test, into which the settings, the script and the seen file are written
 * before the state is asked for. The report test goes from parsed JSON to limits without any file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/limits/ai_usage_claude_config.h"
#include "kit/usage/limits/ai_usage_status_line.h"

namespace pellucor::kit {
namespace {

using nlohmann::json;
using platform::Date;

TEST(AIUsageClaudeConfigTest, PlanTable) {
    using O = std::optional<std::string>;
    // The organization type is compared whole and without regard to case, and it beats the tier:
    // the first row is Team although its tier says Max. "claude_team_plus" is no match and has no
    // tier to fall back on, so there is no plan. The tier is searched for a part: "improved"
    // contains "pro" and so gives Pro.
    const std::tuple<O, O, O> cases[] = {
        {"CLAUDE_TEAM", "default_max_20x", "Team"},
        {"claude_enterprise", std::nullopt, "Enterprise"},
        {"other", "tier_max_5x", "Max 5\u00d7"},
        {std::nullopt, "tier_max_20x", "Max 20\u00d7"},
        {std::nullopt, "MAX", "Max"},
        {std::nullopt, "improved", "Pro"},
        {std::nullopt, "free", std::nullopt},
        {"claude_team_plus", std::nullopt, std::nullopt},
    };
    for (const auto& [type, tier, plan] : cases)
        EXPECT_EQ(AIUsageClaudeConfig::planName(type, tier), plan);
}

TEST(AIUsageClaudeConfigTest, ParsesOnlyTheFourKeys) {
    // The "}" inside the history string must not be taken for the end of an object. Of the four
    // limits two survive: "40%" is no number, and the last one is marked inactive. The type
    // "other" names no plan, so the tier supplies Pro.
    const std::string account = R"({"projects":{"a":{"history":["}"]}},"oauthAccount":{"emailAddress":"x",)"
                                R"("organizationType":"other","userRateLimitTier":"default_claude_pro"},)"
                                R"("cachedUsageUtilization":{"fetchedAtMs":86400000,"utilization":{"limits":[)"
                                R"({"group":"session","percent":12.5,"scope":{"model":{"display_name":"Opus"}},)"
                                R"("resets_at":"2026-01-01T10:00:00.500Z"},)"
                                R"({"group":"weekly","percent":"40","scope":{"model":{"display_name":"Opus"}},)"
                                R"("resets_at":1767261600},)"
                                R"({"group":"weekly","percent":"40%"},{"is_active":false,"percent":99}]}}})";
    const auto result = AIUsageClaudeConfig::parse(account);
    EXPECT_EQ(result.plan, "Pro");
    ASSERT_TRUE(result.cache);
    // The fetch time is in milliseconds: 86400000 becomes 86400 seconds.
    EXPECT_EQ(result.cache->asOf, Date::fromUnixTime(86400));
    EXPECT_EQ(result.cache->source, AIUsageReport::Source::cache);
    ASSERT_EQ(result.cache->limits.size(), 2u);
    EXPECT_EQ(result.cache->limits[0].name, "Opus");
    EXPECT_EQ(result.cache->limits[0].windowMinutes, 300);
    EXPECT_EQ(result.cache->limits[0].resetsAt, Date::fromUnixTime(1767261600.5));
    EXPECT_EQ(result.cache->limits[1].name, "Opus this week");
    EXPECT_EQ(result.cache->limits[1].used, 40);
}

TEST(AIUsageClaudeConfigTest, FallbackWindowsAndOddFiles) {
    // The only entry in the list is inactive, so the separate window members are used instead. The
    // seven-day one has a null value and is dropped, which leaves the 300-minute window. No fetch
    // time means no date on the report.
    const auto fallback = AIUsageClaudeConfig::parse(
        R"({"cachedUsageUtilization":{"utilization":{"limits":[{"is_active":false,"percent":5}],)"
        R"("five_hour":{"utilization":"7","resets_at":100},"seven_day":{"utilization":null}}}})");
    EXPECT_FALSE(fallback.plan);
    ASSERT_EQ(fallback.cache->limits.size(), 1u);
    EXPECT_EQ(fallback.cache->limits[0].windowMinutes, 300);
    EXPECT_FALSE(fallback.cache->asOf);
    for (std::string_view odd : {"[1]", "42", "{}", R"({"oauthAccount":{"organizationType":"claude_team"},"x":)"}) {
        const auto result = AIUsageClaudeConfig::parse(odd);
        EXPECT_FALSE(result.cache);
    }
    // A malformed member ends the walk; what came before still counts.
    EXPECT_EQ(AIUsageClaudeConfig::parse(R"({"oauthAccount":{"organizationType":"claude_team"},"x":)").plan, "Team");
    testing::UsageFixtureHome home;
    const auto at = AIUsageHome::at(home.path());
    EXPECT_FALSE(AIUsageClaudeConfig::read(at));
    EXPECT_FALSE(AIUsageClaudeConfig::isInstalled(at));
    // An empty file has nothing to read, yet its presence is enough to count as installed.
    home.write(".claude.json", "");
    EXPECT_FALSE(AIUsageClaudeConfig::read(at));
    EXPECT_TRUE(AIUsageClaudeConfig::isInstalled(at));
}

class StatusLineTest : public ::testing::Test {
  protected:
    // The argument is pasted in as raw JSON, so a string value must bring its own quotes.
    std::string settings(const std::string& statusLine) {
        return R"({"theme":"dark","statusLine":)" + statusLine + "}";
    }
    void installScript(mode_t mode) {
        home_.write(".local/share/Pellucor Vesk/claude-statusline.sh", "#!/bin/sh\n");
        // A chmod after the write sets the exact mode, since the umask does not apply to it.
        chmod(AIUsageStatusLine::scriptURL(at_).c_str(), mode);
    }
    testing::UsageFixtureHome home_;
    // Initialized from home_, so it has to stay declared after it.
    AIUsageHome at_ = AIUsageHome::at(home_.path());
};

TEST_F(StatusLineTest, CommandsAndWhetherTheyAreOurs) {
    const std::string script = AIUsageStatusLine::scriptURL(at_);
    std::string escaped = script;
    // Writes each "/" as "\/", a legal JSON escape. The step of 2 passes both the inserted
    // backslash and the slash; a step of 1 would find the same slash again and never end.
    for (std::size_t at = 0; (at = escaped.find('/', at)) != std::string::npos; at += 2)
        escaped.insert(at, "\\");
    // Escapes are decoded before the comparison, a status line that is a plain string has no
    // command, and of two equal keys the last one wins.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {settings(R"({"type":"command","command":")" + script + R"( --flag"})"), script + " --flag"},
        {settings(R"({"command":")" + escaped + R"(\u0020| tee"})"), script + " | tee"},
        {settings(R"("plain")"), std::nullopt},
        {settings(R"({"command":"a","command":"b"})"), "b"},
        {"[1]", std::nullopt},
    };
    for (const auto& [file, command] : cases)
        EXPECT_EQ(AIUsageStatusLine::command(file), command) << file;
    EXPECT_TRUE(AIUsageStatusLine::isOurs("cat | " + script + " x", at_));
    EXPECT_FALSE(AIUsageStatusLine::isOurs(std::nullopt, at_));
}

TEST_F(StatusLineTest, StateFollowsTheScriptAndTheSeenFile) {
    EXPECT_EQ(AIUsageStatusLine::state(at_), AIUsageStatusLineState{});
    home_.write(".claude/settings.json", settings(R"({"command":")" + AIUsageStatusLine::scriptURL(at_) + R"("})"));
    installScript(0644);
    // The settings name the script, so the line is connected, but a script without its execute bit
    // counts as missing.
    auto state = AIUsageStatusLine::state(at_);
    EXPECT_TRUE(state.connected);
    EXPECT_TRUE(state.scriptMissing);
    EXPECT_FALSE(state.seen);
    installScript(0755);
    home_.write(".local/share/Pellucor Vesk/claude-statusline-seen", "");
    home_.setModified(".local/share/Pellucor Vesk/claude-statusline-seen", Date::fromUnixTime(1000));
    state = AIUsageStatusLine::state(at_);
    EXPECT_TRUE(state.isWorking());
    EXPECT_EQ(state.seen, Date::fromUnixTime(1000));
}

TEST(AIUsageStatusLineTest, LimitsReport) {
    const Date asOf = Date::fromUnixTime(5000);
    // The null window is dropped and numbers written as strings are accepted. 1767261600 and
    // 2026-01-01T10:00:00Z are the same moment, so both resets must agree although one is a number
    // and the other ISO text. Seven days are 7 * 24 * 60 = 10080 minutes; the spend limit has no
    // window.
    const auto report = AIUsageStatusLine::report(
        json::parse(
            R"({"five_hour":{"used_percentage":null},"seven_day":{"used_percentage":"12.5","resets_at":"1767261600"},)"
            R"("spend_limit":{"used_percentage":3,"resets_at":"2026-01-01T10:00:00Z"},"x":1})"),
        asOf);
    EXPECT_EQ(report.source, AIUsageReport::Source::statusLine);
    EXPECT_EQ(report.asOf, asOf);
    ASSERT_EQ(report.limits.size(), 2u);
    EXPECT_EQ(report.limits[0].windowMinutes, 10080);
    EXPECT_EQ(report.limits[0].resetsAt, report.limits[1].resetsAt);
    EXPECT_EQ(report.limits[1].name, "Spend limit");
    EXPECT_FALSE(report.limits[1].windowMinutes);
}

}  // namespace
}  // namespace pellucor::kit
