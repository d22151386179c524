/*
 * Checks the texts shown for usage figures, first the single phrases of AIUsageWords and then the
 * rows that AIUsageToolSummary builds with them. Times are offsets in seconds from the fixed
 * moment wordsNow, and a FixedCalendar is installed before weekdays or dates are worded. The
 * summary tests fill a report, wrap it with snapshotWith and read the rows, captions and freshness
 * of the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/usage/model/ai_usage_tool_summary.h"
#include "kit/usage/model/ai_usage_words.h"
#include "usage_test_calendar.h"

namespace pellucor::kit {
namespace {

using platform::Date;

const Date wordsNow = Date::fromUnixTime(1767261600);  // Thursday 2026-01-01 10:00 UTC

TEST(AIUsageWordsTest, FiguresAndDurations) {
    testing::FixedCalendar calendar;
    EXPECT_EQ(AIUsageWords::tokens(999), "999");
    EXPECT_EQ(AIUsageWords::tokens(1234), "1.23K");
    EXPECT_EQ(AIUsageWords::tokens(4500000), "4.5M");
    // Halves round away from zero, so 42.5 gives 43 and -0.5 gives -1, while -0.4 must not become
    // \"-0%\". Values above 100 are kept, and NaN becomes a dash.
    const std::pair<double, std::string> percents[] = {{42.5, "43%"}, {-0.4, "0%"},  {0.5, "1%"},
                                                       {-0.5, "-1%"}, {130, "130%"}, {NAN, "\u2013"}};
    for (const auto& [value, text] : percents)
        EXPECT_EQ(AIUsageWords::percent(value), text);
    // Partial minutes are dropped, not rounded: 7830 s is 2 hours, 10 minutes and 30 seconds.
    // Negative spans count as zero.
    const std::pair<double, std::string> durations[] = {{-5, "0 min"},         {3599, "59 min"},
                                                        {3600, "1 hr"},        {3660, "1 hr 1 min"},
                                                        {7830, "2 hr 10 min"}, {INFINITY, "\u2013"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(AIUsageWords::duration(seconds), text);
}

// The wording changes at 60 s, from \"now\" to a clock time with a countdown, and at 72000 s (20
// hours) to a weekday with a clock time. Six days ahead it is a date. Expected clock times come
// from clockTime itself, so only the phrase around them is checked here.
TEST(AIUsageWordsTest, ResetPhrasesByBand) {
    testing::FixedCalendar calendar;
    EXPECT_EQ(AIUsageWords::resets(std::nullopt, wordsNow, false), "No reset time given");
    EXPECT_EQ(AIUsageWords::resets(wordsNow + 59, wordsNow, false), "Starts over now");
    EXPECT_EQ(AIUsageWords::resets(wordsNow + 60, wordsNow, false),
              "Resets " + AIUsageWords::clockTime(wordsNow + 60) + " \u00b7 in 1 min");
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(AIUsageWords::resets(wordsNow + 71999, wordsNow, true).rfind("Resets about ", 0), 0u);
    EXPECT_EQ(AIUsageWords::resets(wordsNow + 72000, wordsNow, false),
              "Resets Fri " + AIUsageWords::clockTime(wordsNow + 72000));
    EXPECT_EQ(AIUsageWords::resets(wordsNow + 518400, wordsNow, false), "Resets Jan 7");
}

TEST(AIUsageWordsTest, AgesAndCompactResetTimes) {
    testing::FixedCalendar calendar;
    // \"Now\" lasts until 90 s, and a time ahead of now counts as \"Now\" too. 86340 s is 23 hours
    // and 59 minutes, still worded in hours; a full day switches to the date.
    const std::pair<double, std::string> ages[] = {{89, "Now"},        {90, "1 min ago"},    {3599, "59 min ago"},
                                                   {3600, "1 hr ago"}, {86340, "23 hr ago"}, {86400, "As of Dec 31"},
                                                   {-500, "Now"}};
    for (const auto& [ago, text] : ages)
        EXPECT_EQ(AIUsageWords::age(wordsNow - ago, wordsNow), text) << ago;
    EXPECT_EQ(AIUsageWords::resetTime(std::nullopt, wordsNow), "\u2013");
    EXPECT_EQ(AIUsageWords::resetTime(wordsNow - 5, wordsNow), "Now");
    EXPECT_EQ(AIUsageWords::resetTime(wordsNow + 80000, wordsNow), "Fri");
    // 600000 s ahead is again a Thursday, the weekday of wordsNow, so a weekday name could be
    // taken for today.
    EXPECT_EQ(AIUsageWords::resetTime(wordsNow + 600000, wordsNow), "Jan 8");
}

// resetsIn is in seconds from wordsNow, and a negative value gives a reset that has passed.
// Without it resetsAt is left as it was constructed.
AIUsageLimit wordsLimit(double used, std::optional<std::int64_t> window, std::optional<double> resetsIn,
                        bool notStarted = false) {
    AIUsageLimit value;
    value.used = used;
    value.windowMinutes = window;
    if (resetsIn) value.resetsAt = wordsNow + *resetsIn;
    value.notStarted = notStarted;
    return value;
}

AIUsageSnapshot snapshotWith(AIUsageReport report) {
    AIUsageSnapshot snapshot;
    // This must come before the next line, which moves the report away.
    snapshot.installed = {report.tool};
    snapshot.reports.emplace(report.tool, std::move(report));
    return snapshot;
}

TEST(AIUsageToolSummaryTest, LimitRows) {
    testing::FixedCalendar calendar;
    AIUsageReport report = AIUsageReport::placeholder(AIUsageTool::claude);
    report.asOf = wordsNow - 300;
    report.source = AIUsageReport::Source::cache;
    report.limits = {wordsLimit(42.5, 300, 7200), wordsLimit(130, 10080, 86400 * 3, true)};
    const AIUsageToolSummary summary(AIUsageTool::claude, snapshotWith(report), wordsNow);
    ASSERT_EQ(summary.rows.size(), 2u);
    const auto& shortRow = summary.rows[0];
    EXPECT_EQ(shortRow.title, "5 hours");
    EXPECT_EQ(shortRow.value, "43%");
    // The label is rounded but the fraction is not; for the 130% row below, the label keeps the
    // excess while the fraction stops at 1.
    EXPECT_EQ(shortRow.fraction, 0.425);
    EXPECT_EQ(shortRow.level, AIUsageLevel::plenty);
    EXPECT_EQ(shortRow.caption, AIUsageWords::resets(wordsNow + 7200, wordsNow, false));
    const auto& longRow = summary.rows[1];
    EXPECT_EQ(longRow.value, "130%");
    EXPECT_EQ(longRow.fraction, 1.0);
    // The limit was given a reset three days ahead, but one marked as not started drops it and
    // gets its own caption.
    EXPECT_FALSE(longRow.resetsAt);
    EXPECT_EQ(longRow.caption, "Nothing used yet");
    EXPECT_EQ(summary.freshness, "5 min ago");
    EXPECT_EQ(summary.mostUsedRow()->window, AIUsageToolSummary::Row::Window::long_);
}

TEST(AIUsageToolSummaryTest, TokenCountingAndPlaceholderRows) {
    testing::FixedCalendar calendar;
    // A reset passed an hour ago, and no token use.
    AIUsageReport passed = AIUsageReport::placeholder(AIUsageTool::claude);
    passed.asOf = wordsNow - 7200;
    passed.limits = {wordsLimit(50, 300, -3600)};
    const AIUsageToolSummary stale(AIUsageTool::claude, snapshotWith(passed), wordsNow);
    ASSERT_EQ(stale.rows.size(), 1u);
    EXPECT_EQ(stale.rows[0].caption, "Started over since it last said");
    EXPECT_FALSE(stale.freshness);

    // Token use whose window ended: not started, and the week's tokens.
    AIUsageReport counted = AIUsageReport::placeholder(AIUsageTool::claude);
    const Date weekStart = AIUsageTokenUse::startOfWeek(wordsNow);
    // The window opened 20000 s ago and lasts 18000 s, so it ended 2000 s before wordsNow. The
    // week's 1200 tokens are still shown.
    counted.tokens = AIUsageTokenUse(wordsNow - 20000, 5, weekStart, 1200, {}, wordsNow - 20000);
    const AIUsageToolSummary tokens(AIUsageTool::claude, snapshotWith(counted), wordsNow);
    ASSERT_EQ(tokens.rows.size(), 2u);
    EXPECT_EQ(tokens.rows[0].value, "Not started");
    EXPECT_EQ(tokens.rows[1].value, "1.2K tokens");
    EXPECT_EQ(tokens.rows[1].caption, "Since Sunday \u00b7 on this Mac");
    // The space belongs to the second part, so the two parts joined give the value back.
    EXPECT_EQ(tokens.rows[1].valueParts(), std::make_pair(std::string("1.2K"), std::string(" tokens")));
    EXPECT_TRUE(tokens.hasFigures());

    AIUsageSnapshot counting = snapshotWith(AIUsageReport::placeholder(AIUsageTool::claude));
    counting.counting.insert(AIUsageTool::claude);
    const AIUsageToolSummary busy(AIUsageTool::claude, counting, wordsNow);
    ASSERT_EQ(busy.rows.size(), 2u);
    EXPECT_EQ(busy.rows[1].caption, "Counting its sessions\u2026");

    // The same token use that gave Claude two rows gives Gemini a single one.
    AIUsageReport gemini = AIUsageReport::placeholder(AIUsageTool::gemini);
    gemini.tokens = counted.tokens;
    const AIUsageToolSummary tokenTool(AIUsageTool::gemini, snapshotWith(gemini), wordsNow);
    ASSERT_EQ(tokenTool.rows.size(), 1u);
    EXPECT_EQ(tokenTool.rows[0].caption, "No figures yet");

    AIUsageSnapshot codex;
    // With no report at all there is still a row to read; codexChecked alone changes its caption.
    EXPECT_EQ(AIUsageToolSummary(AIUsageTool::codex, codex, wordsNow).rows[0].caption, "Asking Codex\u2026");
    codex.codexChecked = true;
    EXPECT_EQ(AIUsageToolSummary(AIUsageTool::codex, codex, wordsNow).rows[0].caption,
              "Its limits come with its next turn");
}

TEST(AIUsageToolSummaryTest, OtherRowsAndTheFeaturedSummary) {
    testing::FixedCalendar calendar;
    AIUsageReport unnamed = AIUsageReport::placeholder(AIUsageTool::codex);
    unnamed.source = AIUsageReport::Source::live;
    unnamed.asOf = wordsNow;
    unnamed.limits = {wordsLimit(30, {}, 600)};
    const AIUsageToolSummary other(AIUsageTool::codex, snapshotWith(unnamed), wordsNow);
    EXPECT_EQ(other.rows[0].title, "Usage");
    EXPECT_EQ(other.freshness, "Now");

    const auto summaryAt = [&](double used) {
        AIUsageReport report = AIUsageReport::placeholder(AIUsageTool::claude);
        report.limits = {wordsLimit(used, 300, 600)};
        return AIUsageToolSummary(AIUsageTool::claude, snapshotWith(report), wordsNow);
    };
    // The highest use wins wherever it stands: last in this list, first in the next. An empty list
    // features nothing.
    EXPECT_EQ(AIUsageToolSummary::featured({summaryAt(30), summaryAt(75), summaryAt(95)})->rows[0].value, "95%");
    EXPECT_EQ(AIUsageToolSummary::featured({summaryAt(30), summaryAt(20)})->rows[0].value, "30%");
    EXPECT_FALSE(AIUsageToolSummary::featured({}));
    AIUsageToolSummary::Row percentOnly;
    percentOnly.value = "%";
    EXPECT_EQ(percentOnly.valueParts(), std::make_pair(std::string("%"), std::string()));
}

}  // namespace
}  // namespace pellucor::kit
