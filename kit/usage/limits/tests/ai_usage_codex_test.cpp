/*
 * Covers the Codex side without starting a process: plan names, rate limits in the log's and the
 * server's key styles, the environment and search path for the executable, and the incremental
 * reading of session logs. The log tests share one reader state across several refreshes, so their
 * steps depend on order: each refresh continues from the path, offset and report that the one
 * before it left. Files are grown, cut or replaced between refreshes to reach the different
 * reading rules.
 */
#include <gtest/gtest.h>

#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/limits/ai_usage_codex.h"

namespace pellucor::kit {
namespace {

using nlohmann::json;
using platform::Date;

// 2026-01-01T00:00:00Z.
const Date asOf = Date::fromUnixTime(1767225600);

TEST(AIUsageCodexTest, PlanNames) {
    // Case is ignored and longer ids still match, as "enterprise_plus" does. When two names fit,
    // order decides: "edu_pro" is Edu, not Pro. An id that fits nothing gives no plan rather than
    // the raw text.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"ProLite", "Pro"},
        {"enterprise_plus", "Enterprise"},
        {"self_serve_business", "Business"},
        {"unknown", {}},
        {"", {}},
        {"edu_pro", "Edu"},
        {"mystery", {}},
    };
    for (const auto& [id, plan] : cases)
        EXPECT_EQ(AIUsageCodex::planName(id), plan) << id;
}

TEST(AIUsageCodexTest, RateLimitsInBothKeyStyles) {
    // The log style uses snake case. The percentage may be a string, 300.7 minutes are cut to 300,
    // and the relative reset is added to the report's date, giving asOf + 3600. The secondary
    // limit has a null percentage and is left out.
    const auto log = AIUsageCodex::report(
        json::parse(
            R"({"plan_type":"plus","primary":{"used_percent":"12.5","window_minutes":300.7,"resets_in_seconds":3600},)"
            R"("secondary":{"used_percent":null},"credits":{"has_credits":true,"unlimited":false,"balance":"4.20"}})"),
        asOf, AIUsageReport::Source::log, false);
    EXPECT_EQ(log.plan, "Plus");
    ASSERT_EQ(log.limits.size(), 1u);
    EXPECT_EQ(log.limits[0].used, 12.5);
    EXPECT_EQ(log.limits[0].windowMinutes, 300);
    EXPECT_EQ(log.limits[0].resetsAt, asOf + 3600);
    EXPECT_EQ(log.credits, "4.20");
    // A relative reset needs a date to count from; without one the limit stays but has no reset.
    const auto noDate = AIUsageCodex::report(json::parse(R"({"primary":{"used_percent":1,"resets_in_seconds":60}})"),
                                             std::nullopt, AIUsageReport::Source::log, false);
    EXPECT_FALSE(noDate.limits[0].resetsAt);

    // The server style uses camel case and an absolute reset. A 300-minute window is 18000 seconds
    // long, so an unused one that has not started resets about that far ahead. 17950 is 50 seconds
    // short and still passes, 17870 is 130 seconds short and does not. The same figures from a log
    // never count as not started.
    const auto live = [&](double resetIn, AIUsageReport::Source source) {
        const json limits = {
            {"primary", {{"usedPercent", 0}, {"windowDurationMins", 300}, {"resetsAt", asOf.unixTime() + resetIn}}},
            {"credits", {{"hasCredits", true}, {"unlimited", true}}}};
        return AIUsageCodex::report(limits, asOf, source, true);
    };
    EXPECT_TRUE(live(17950, AIUsageReport::Source::live).limits[0].notStarted);
    EXPECT_FALSE(live(17870, AIUsageReport::Source::live).limits[0].notStarted);
    EXPECT_FALSE(live(17950, AIUsageReport::Source::log).limits[0].notStarted);
    // Unlimited credits need no balance to be shown.
    EXPECT_EQ(live(0, AIUsageReport::Source::live).credits, "Unlimited");
}

TEST(AIUsageCodexTest, ChildEnvironment) {
    testing::UsageFixtureHome home;
    const auto at = AIUsageHome::at(home.path());
    home.write(".nvm/versions/node/18.20.4/bin/node", "");
    home.write(".nvm/versions/node/22.3.0/bin/node", "");
    home.write(".nvm/versions/node/22.10.0/bin/node", "");
    // Versions are compared by number, so 22.10.0 beats 22.3.0, which would win as text. Without
    // an inherited PATH the system folders close the list.
    const auto environment = AIUsageCodex::childEnvironment(at, {{"LANG", "C"}});
    EXPECT_EQ(environment.at("LANG"), "C");
    EXPECT_EQ(environment.at("PATH"), "/opt/homebrew/bin:/usr/local/bin:" + home.path() + "/.local/bin:" + home.path() +
                                          "/.volta/bin:" + home.path() + "/.bun/bin:" + home.path() +
                                          "/.npm-global/bin:" + home.path() +
                                          "/.nvm/versions/node/22.10.0/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    // Inherited entries come last, and the empty one between the two colons is dropped.
    EXPECT_TRUE(AIUsageCodex::childEnvironment(at, {{"PATH", "/x::/y"}}).at("PATH").ends_with(":/x:/y"));
}

TEST(AIUsageCodexTest, ExecutableSearchAndInstalled) {
    testing::UsageFixtureHome home;
    auto at = AIUsageHome::at(home.path());
    // Replaces the machine's own folders, so that a codex installed there cannot be found by the
    // test.
    at.systemFolders = {home / "system"};
    EXPECT_FALSE(AIUsageCodex::isInstalled(at));
    // The sessions folder alone marks the tool as installed; running it needs an executable as
    // well.
    home.write(".codex/sessions/.keep", "");
    EXPECT_TRUE(AIUsageCodex::isInstalled(at));
    EXPECT_FALSE(AIUsageCodex::executable(at));
    home.write(".bun/bin/codex", "");
    EXPECT_FALSE(AIUsageCodex::executable(at));  // not executable
    chmod((home / ".bun/bin/codex").c_str(), 0755);
    EXPECT_EQ(AIUsageCodex::executable(at), home / ".bun/bin/codex");
}

// One log line with its closing newline, which the reader needs before it takes a line as
// complete.
std::string event(Date time, double used) {
    return R"({"timestamp":")" + time.iso8601() +
           R"(","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":)" +
           std::to_string(used) + R"(,"window_minutes":300}}}})" + "\n";
}

class CodexLogTest : public ::testing::Test {
  protected:
    std::string log(const std::string& name, const std::string& bytes) {
        return home_.write(".codex/sessions/2026/01/01/" + name, bytes);
    }
    testing::UsageFixtureHome home_;
    AIUsageHome at_ = AIUsageHome::at(home_.path());
    AIUsageCodexLog state_;
};

TEST_F(CodexLogTest, ALargeLogIsReadFromItsTail) {
    std::string bytes = event(asOf, 10);
    while (bytes.size() < 600000)
        bytes += std::string(99, 'p') + "\n";
    // Cuts the filler to an exact size. The newline is then put back as the last byte, so no
    // partial line is left and the offset can reach 600000.
    bytes.resize(600000);
    bytes.back() = '\n';
    const std::string path = log("rollout-a.jsonl", bytes);
    // Without a path the refresh has to find the log by itself.
    state_.refresh(std::nullopt, at_);
    EXPECT_EQ(state_.path, path);
    EXPECT_EQ(state_.offset, 600000u);
    EXPECT_FALSE(state_.report);  // the event lies before the last 512 KiB
    // The tail is 524288 bytes, so reading starts at 75712, far behind the event at the start of
    // the file.
    EXPECT_EQ(600000 - AIUsageCodexLog::tail, 75712u);
    // A partial line waits; the next refresh completes it.
    const std::string next = event(asOf + 60, 20);
    home_.append(".codex/sessions/2026/01/01/rollout-a.jsonl", next.substr(0, 30));
    state_.refresh(path, at_);
    EXPECT_EQ(state_.offset, 600000u);
    home_.append(".codex/sessions/2026/01/01/rollout-a.jsonl", next.substr(30));
    state_.refresh(path, at_);
    ASSERT_TRUE(state_.report);
    EXPECT_EQ(state_.report->limits[0].used, 20);
    EXPECT_EQ(state_.report->asOf, asOf + 60);
}

TEST_F(CodexLogTest, TheNewestUsableLineOfAChunkWins) {
    // The last line has no limits in it and is passed over, so the one before it, with 30, is
    // taken.
    const std::string path = log("rollout-a.jsonl", event(asOf, 10) + event(asOf + 5, 30) +
                                                        R"({"payload":{"type":"token_count","rate_limits":{}}})"
                                                        "\n");
    state_.refresh(std::nullopt, at_);
    EXPECT_EQ(state_.report->limits[0].used, 30);
    // A changed file whose event is older moves the path but keeps the report.
    const std::string other = log("rollout-b.jsonl", std::string(500, 'z') + "\n" + event(asOf - 100, 90));
    state_.refresh(other, at_);
    EXPECT_EQ(state_.path, other);
    EXPECT_EQ(state_.report->limits[0].used, 30);
    // Cut below the offset: read again by the tail rule.
    home_.write(".codex/sessions/2026/01/01/rollout-b.jsonl", event(asOf + 50, 55));
    state_.refresh(other, at_);
    EXPECT_EQ(state_.report->limits[0].used, 55);
    // Far behind: only the tail is read.
    std::string lots;
    // The event with 66 is newer and would replace the report if it were read. More than 9 MB of
    // filler push it out of the tail, so 55 has to remain.
    while (lots.size() < 9000000)
        lots += std::string(1000, 'q') + "\n";
    home_.append(".codex/sessions/2026/01/01/rollout-b.jsonl", event(asOf + 60, 66) + lots);
    state_.refresh(other, at_);
    EXPECT_EQ(state_.report->limits[0].used, 55);
    (void)path;
}

}  // namespace
}  // namespace pellucor::kit
