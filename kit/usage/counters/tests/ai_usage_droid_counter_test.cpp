/*
 * Checks how a token total is parsed from a Droid settings document and how the counter turns
 * changes of that total into booked use. The first test hands text straight to the parser; the
 * others write real files, set their modification times and count the folder. Order matters in the
 * last test, since each count is measured against the total kept from an earlier one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kit/usage/counters/ai_usage_droid_counter.h"
#include "kit/usage/counters/ai_usage_replies.h"
#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/model/tests/usage_test_calendar.h"

namespace pellucor::kit {
namespace {

using platform::Date;

// The usage text goes in raw, so a case can pass null or broken JSON.
std::string settings(const std::string& usage) { return R"({"model":"m","tokenUsage":)" + usage + R"(,"x":[1]})"; }

TEST(AIUsageDroidCounterTest, TokenTotals) {
    // A tokenUsage of null gives a total of 0, while a document without the member gives no total
    // at all. The first case adds 10 + 5 + 100 + 20 and leaves the 7 out.
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {settings(R"({"inputTokens":10,"outputTokens":5,"cacheReadTokens":100,"cacheCreationTokens":20,"other":7})"),
         135},
        {settings("null"), 0},
        {settings("{}"), 0},
        {R"({"model":"m"})", std::nullopt},
        {"[1]", std::nullopt},
        {settings(R"({"inputTokens":10,})"), std::nullopt},
        // Caught half written: the outer object did not close.
        {R"({"tokenUsage":{"inputTokens":10},"x":)", std::nullopt},
        {R"({"tokenUsage":{"inputTokens":10})", std::nullopt},
    };
    for (const auto& [document, total] : cases)
        EXPECT_EQ(AIUsageDroidCounter::tokenTotal(document), total) << document;
}

TEST(AIUsageDroidCounterTest, TotalsAtTheLimitStayThereWhenAddedUp) {
    testing::FixedCalendar calendar;
    testing::UsageFixtureHome home;
    const Date now = Date::fromUnixTime(std::floor(Date::now().unixTime() / 60) * 60);
    for (const char* file : {"sessions/a.settings.json", "sessions/b.settings.json"}) {
        // Each file's own sum already passes the limit by 9, before the two are added together.
        home.write(file, settings(R"({"inputTokens":9223372036854775807,"outputTokens":9})"));
        home.setModified(file, now - 60);
    }
    AIUsageDroidCounter counter(home / "sessions");
    const auto use = counter.count(std::nullopt, now);
    EXPECT_EQ(use.week, INT64_MAX);
    EXPECT_EQ(use.window, INT64_MAX);
    // Replies of one minute likewise.
    AIUsageReplies replies;
    replies.book("a", 10, INT64_MAX - 1);
    replies.book("b", 10, 2);
    EXPECT_EQ(replies.minutes(0).at(10), INT64_MAX);
}

TEST(AIUsageDroidCounterTest, IncreasesAreBookedAtTheModificationMinute) {
    testing::FixedCalendar calendar;
    testing::UsageFixtureHome home;
    const Date now = Date::fromUnixTime(std::floor(Date::now().unixTime() / 60) * 60);
    const std::string file = "sessions/a/b.settings.json";
    home.write(file, settings(R"({"inputTokens":1000})"));
    home.setModified(file, now - 120);
    // Only the folder carries the settings suffix here, so these 50 tokens must stay out of the
    // 1000.
    home.write("sessions/x.settings.json/c.json", settings(R"({"inputTokens":50})"));
    AIUsageDroidCounter counter(home / "sessions");
    EXPECT_EQ(counter.count(std::nullopt, now).week, 1000);
    const auto path = home / file;
    // Each rewrite gets the same modification time, so a new total has to be noticed without a
    // newer time.
    const auto countAfter = [&](const std::string& usage) {
        home.write(file, usage);
        home.setModified(file, now - 60);
        return counter.count(AIUsageTokenCounter::Paths{path}, now).week;
    };
    EXPECT_EQ(countAfter(settings(R"({"inputTokens":1500})")), 1500);
    EXPECT_EQ(countAfter(settings(R"({"inputTokens":1500})")), 1500);
    // A torn write neither books nor becomes the base.
    EXPECT_EQ(countAfter(R"({"tokenUsage":{"inputTokens":15)"), 1500);
    // Measured from 1500 this adds 100; measured from the torn 15 it would add 1585.
    EXPECT_EQ(countAfter(settings(R"({"inputTokens":1600})")), 1600);
    // A smaller total books nothing but becomes the new base, so 450 then adds only 150 to 1600.
    EXPECT_EQ(countAfter(settings(R"({"inputTokens":300})")), 1600);
    EXPECT_EQ(countAfter(settings(R"({"inputTokens":450})")), 1750);
    // Before the horizon: the total is kept, nothing booked.
    home.write("sessions/old.settings.json", settings(R"({"inputTokens":70})"));
    home.setModified("sessions/old.settings.json", now - 30 * 86400);
    EXPECT_EQ(counter.count(std::nullopt, now).week, 1750);
}

}  // namespace
}  // namespace pellucor::kit
