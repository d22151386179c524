/*
 * Checks the rules of the usage model: tool texts, levels, window names, which limit is chosen,
 * freshness and snapshot equality. Times are given as offsets in seconds from one constant moment,
 * so nothing depends on the clock. The limit helper builds the values, and reports start from a
 * placeholder that each test then fills. Many values sit right on a boundary, so that a changed
 * comparison shows up as a failure.
 */
#include <gtest/gtest.h>

#include "kit/usage/model/ai_usage_snapshot.h"
#include "usage_test_calendar.h"

namespace pellucor::kit {
namespace {

using platform::Date;

const Date now = Date::fromUnixTime(1767225600);  // 2026-01-01 00:00 UTC, a Thursday

// Here resetsIn is in seconds and may be 0 for a reset at this very moment, while window is in
// minutes. Leaving resetsIn out leaves resetsAt as it was.
AIUsageLimit limit(double used, std::optional<std::int64_t> window, std::optional<double> resetsIn = std::nullopt,
                   std::optional<std::string> name = std::nullopt, bool notStarted = false) {
    AIUsageLimit value;
    value.used = used;
    value.windowMinutes = window;
    if (resetsIn) value.resetsAt = now + *resetsIn;
    value.name = std::move(name);
    value.notStarted = notStarted;
    return value;
}

TEST(AIUsageToolTest, RawValuesAndOrders) {
    EXPECT_EQ(AIUsageTool::fromRawValue("copilot"), AIUsageTool(AIUsageTool::copilot));
    EXPECT_FALSE(AIUsageTool::fromRawValue("Claude"));
    ASSERT_EQ(AIUsageTool::tokenTools().size(), 4u);
    EXPECT_EQ(AIUsageTool::tokenTools()[0], AIUsageTool::gemini);
    EXPECT_EQ(AIUsageTool(AIUsageTool::claude).title(), "Claude Code");
    EXPECT_EQ(AIUsageTool(AIUsageTool::copilot).symbol(), "airplane");
    EXPECT_TRUE(AIUsageTool(AIUsageTool::codex).hasLimits());
    EXPECT_FALSE(AIUsageTool(AIUsageTool::droid).hasLimits());
}

// The pairs sit on both sides of each bound: 69.4 rounds to 69 and stays plenty, 69.5 rounds to 70
// and is low. Values outside 0 to 100 still get a level.
TEST(AIUsageLevelTest, RoundsHalvesAwayFromZero) {
    const std::pair<double, AIUsageLevel> cases[] = {
        {69.4, AIUsageLevel::plenty},     {69.5, AIUsageLevel::low},       {89.4, AIUsageLevel::low},
        {89.5, AIUsageLevel::nearlyGone}, {150, AIUsageLevel::nearlyGone}, {-3, AIUsageLevel::plenty},
    };
    for (const auto& [used, level] : cases)
        EXPECT_EQ(AIUsageLevel(used), level) << used;
    EXPECT_FALSE(AIUsageLevel::fromRawValue(3));
}

// A given name wins, and a missing window reads "Usage". Otherwise the largest fitting unit is
// used: 4320 minutes are 3 days, 180 are 3 hours, 45 stay minutes. One day is the exception and
// reads "24 hours".
TEST(AIUsageLimitTest, WindowNamesAndKinds) {
    const std::pair<AIUsageLimit, std::string> cases[] = {
        {limit(1, 300, {}, "Opus"), "Opus"},
        {limit(1, {}), "Usage"},
        {limit(1, 300), "5 hours"},
        {limit(1, 1440), "24 hours"},
        {limit(1, 10080), "This week"},
        {limit(1, 4320), "3 days"},
        {limit(1, 60), "1 hour"},
        {limit(1, 180), "3 hours"},
        {limit(1, 45), "45 minutes"},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(value.windowName(), name);
    // A name takes a 300-minute limit out of the short windows, yet a named 10080-minute limit
    // remains a long one.
    EXPECT_FALSE(limit(1, 300, {}, "Opus").isShortWindow());
    EXPECT_FALSE(limit(1, {}).isShortWindow());
    EXPECT_TRUE(limit(1, 10080, {}, "Opus").isLongWindow());
}

TEST(AIUsageReportTest, LimitsInForceAndTheirChoices) {
    AIUsageReport report = AIUsageReport::placeholder(AIUsageTool::claude);
    // Each limit tests one rule: the first has just reset, the second is the sole short one left,
    // the third is named, the fourth unnamed, and the fifth is the fullest but not started.
    report.limits = {limit(99, 300, 0), limit(20, 300, 60), limit(90, 10080, 600, "Opus"), limit(10, 10080, 900),
                     limit(95, 10080, 100, {}, true)};
    // A reset exactly now has passed.
    EXPECT_EQ(report.limitsInForce(now).size(), 4u);
    EXPECT_EQ(report.shortLimit(now)->used, 20);
    EXPECT_EQ(report.longLimit(now)->used, 10);     // unnamed wins over a fuller named one
    EXPECT_EQ(report.busiestLimit(now)->used, 90);  // not-started skipped
    EXPECT_EQ(report.nextReset(now), now + 60);
    // The session began 30 seconds less than five hours ago (18000 seconds), so it ends in 30
    // seconds, ahead of the limit's reset in 60.
    report.tokens = AIUsageTokenUse(now - 18000 + 30, 5, now, 5, {}, now);
    EXPECT_EQ(report.nextReset(now), now + 30);
}

// Figures are measured against the latest token use, not the clock, which is why isFresh takes no
// time. Without tokens a date is enough. With use at now, figures 121 seconds older are stale,
// while exactly 120 still pass. A report with no date is never fresh here.
TEST(AIUsageReportTest, Freshness) {
    AIUsageReport report = AIUsageReport::placeholder(AIUsageTool::claude);
    EXPECT_FALSE(report.isFresh());
    report.asOf = now - 121;
    EXPECT_TRUE(report.isFresh());
    report.tokens = AIUsageTokenUse({}, 0, now, 0, {}, now);
    EXPECT_FALSE(report.isFresh());
    report.asOf = now - 120;
    EXPECT_TRUE(report.isFresh());
    EXPECT_EQ(report.latestUse(), now);
}

// Exactly seven days are kept: a short list is filled with zeros at the end, a long one loses its
// surplus.
TEST(AIUsageTokenUseTest, DaysArePaddedOrCut) {
    EXPECT_EQ(AIUsageTokenUse({}, 0, now, 0, {1, 2, 3}, {}).days, (std::vector<std::int64_t>{1, 2, 3, 0, 0, 0, 0}));
    EXPECT_EQ(AIUsageTokenUse({}, 0, now, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}).days.size(), 7u);
}

TEST(AIUsageSnapshotTest, EqualityAndQueries) {
    testing::FixedCalendar calendar;
    AIUsageSnapshot first, second;
    AIUsageReport claude = AIUsageReport::placeholder(AIUsageTool::claude);
    claude.limits = {limit(40, 300, 100)};
    AIUsageReport gemini = AIUsageReport::placeholder(AIUsageTool::gemini);
    // Seven tokens ten minutes before now make this tool active; the Claude report has no tokens
    // and so is absent from activeTokenTools below.
    gemini.tokens = AIUsageTokenUse::fromMinutes({{aiUsageUnixMinute(now.unixTime()) - 10, 7}},
                                                 AIUsageTokenUse::startOfWeek(now), now);
    first.reports.emplace(AIUsageTool::claude, claude);
    first.reports.emplace(AIUsageTool::gemini, gemini);
    // Inserted in the opposite order on purpose: the order of reports must not affect equality,
    // whereas the order of installed does.
    second.reports.emplace(AIUsageTool::gemini, gemini);
    second.reports.emplace(AIUsageTool::claude, claude);
    first.installed = {AIUsageTool::claude, AIUsageTool::gemini};
    second.installed = {AIUsageTool::gemini, AIUsageTool::claude};
    EXPECT_NE(first, second);
    second.installed = first.installed;
    EXPECT_EQ(first, second);
    // Just the Claude report has a limit, 40% used and resetting in 100 seconds, so both answers
    // come from it.
    EXPECT_EQ(first.busiestLimit(now)->first, AIUsageTool::claude);
    EXPECT_EQ(first.nextReset(now), now + 100);
    EXPECT_EQ(first.activeTokenTools(now), std::vector<AIUsageTool>{AIUsageTool::gemini});
    // Texts compare canonically: a precomposed é equals e + combining acute.
    AIUsageLimit named = limit(1, 300, {}, "Caf\u00e9");
    AIUsageLimit decomposed = limit(1, 300, {}, "Cafe\u0301");
    EXPECT_EQ(named, decomposed);
}

}  // namespace
}  // namespace pellucor::kit
