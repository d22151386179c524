/*
 * Checks how Gemini chat messages become booked replies, first line by line and then through a
 * counter over a folder of real files. The line tests sum what one call of the reader books into
 * an empty set of replies. The folder test counts the same counter repeatedly, so each expected
 * sum builds on the files and counts before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kit/usage/counters/ai_usage_gemini_counter.h"
#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/model/tests/usage_test_calendar.h"

namespace pellucor::kit {
namespace {

using platform::Date;

// The content holds an escaped "tokens" and brackets, so a reader that searched the text without
// regard for strings would be misled. The tokens argument is inserted as raw JSON and may be any
// value.
std::string message(const std::string& id, const std::string& type, Date time, const std::string& tokens) {
    return R"({"id":")" + id + R"(","type":")" + type + R"(","content":"hi \"tokens\" [x]","timestamp":")" +
           time.iso8601() + R"(","tokens":)" + tokens + "}";
}

std::int64_t booked(const std::string& line, double horizon = 0) {
    AIUsageReplies replies;
    AIUsageGeminiCounter::readLine(line, horizon, replies);
    std::int64_t sum = 0;
    for (const auto& [key, reply] : replies.replies)
        sum += reply.tokens;
    return sum;
}

const Date time = Date::fromUnixTime(1767225600);

TEST(AIUsageGeminiCounterTest, TokenCountsOfAReply) {
    // A total above zero wins over the parts; with a total of 0 the parts are added, 5 + 7. Cached
    // tokens alone count as nothing, and a negative part is left out: 3 + 2 + 1 = 6.
    const std::pair<std::string, std::int64_t> cases[] = {
        {R"({"total": 0, "input": 5, "output": 7})", 12},
        {R"({"total": 20, "input": 5})", 20},
        {R"({"cached": 9})", 0},
        {R"({"input": 3, "thoughts": 2, "tool": 1, "output": -4})", 6},
        {R"({})", 0},
        {R"("12")", 0},
    };
    for (const auto& [tokens, expected] : cases)
        EXPECT_EQ(booked(message("a", "gemini", time, tokens)), expected);
    EXPECT_EQ(booked(message("a", "user", time, R"({"total": 5})")), 0);
    // The horizon lies one second after the reply, which is therefore too old to book.
    EXPECT_EQ(booked(message("a", "gemini", time, R"({"total": 5})"), time.unixTime() + 1), 0);
    // A line cut off before its closing brace books nothing.
    const std::string whole = message("a", "gemini", time, R"({"total": 5})");
    EXPECT_EQ(booked(whole.substr(0, whole.size() - 1)), 0);
}

TEST(AIUsageGeminiCounterTest, SetLinesBookEveryReplyOnce) {
    // The id "a" comes twice, and its later count replaces the first: 6 + 7 = 13, not 18. The
    // string between the messages is skipped without ending the array.
    const std::string set = R"({"$set":{"title":"x","messages":[)" + message("a", "gemini", time, R"({"total":5})") +
                            "," + message("b", "gemini", time + 60, R"({"total":7})") + R"(,"junk",)" +
                            message("a", "gemini", time, R"({"total":6})") + "]}}";
    EXPECT_EQ(booked(set), 13);
    // A syntax error keeps what the array booked before it.
    EXPECT_EQ(booked(R"({"$set":{"messages":[)" + message("a", "gemini", time, R"({"total":5})") + ",}"), 5);
}

class GeminiCounterFiles : public ::testing::Test {
  protected:
    GeminiCounterFiles() {
        platform::createFolders(home_ / ".gemini/tmp");
        counter_ = std::make_unique<AIUsageGeminiCounter>(home_ / ".gemini/tmp");
        counter_->setPaces(false);
    }
    // The start of the next minute, so it lies ahead of the clock; the counts are made with a time
    // 600 seconds later to have the replies behind them.
    static Date start() { return Date::fromUnixTime(std::floor(Date::now().unixTime() / 60) * 60 + 60); }

    testing::FixedCalendar calendar_;
    testing::UsageFixtureHome home_;
    std::unique_ptr<AIUsageGeminiCounter> counter_;
};

TEST_F(GeminiCounterFiles, LogsAndDocumentsAreReadAndRewritesReplaceTheirReplies) {
    const Date at = start();
    const std::string line = message("a", "gemini", at, R"({"total":5})") + "\n";
    // The second message has no line feed yet, so the first count is 5 + 11 = 16. The files that
    // must stay out hold 100 and 1000, so reading one by mistake would show in the sum.
    const std::string log =
        home_.write(".gemini/tmp/h/chats/one.jsonl", line + message("b", "gemini", at, "{\"total\":7}"));
    home_.write(".gemini/tmp/h/chats/two.json",
                R"({"sessionId":"s","messages":[)" + message("c", "gemini", at, R"({"total":11})") + "]}");
    home_.write(".gemini/tmp/h/notes.json", R"({"messages":[)" + message("d", "gemini", at, R"({"total":100})") + "]}");
    home_.write(".gemini/tmp/.hidden/chats/x.jsonl", message("e", "gemini", at, R"({"total":1000})") + "\n");
    EXPECT_EQ(counter_->count(std::nullopt, at + 600).week, 16);  // the last line waits for its line feed
    home_.append(".gemini/tmp/h/chats/one.jsonl", "\n");
    EXPECT_EQ(counter_->count(AIUsageTokenCounter::Paths{log}, at + 600).week, 23);
    // The new file has the same length as the old one, so its size does not give the change away.
    // Its replies take the place of the old ones: 5 + 9 + 11 = 25.
    home_.replace(".gemini/tmp/h/chats/one.jsonl", line + message("b", "gemini", at, "{\"total\":9}") + "\n");
    EXPECT_EQ(counter_->count(AIUsageTokenCounter::Paths{log}, at + 600).week, 25);
    // A hidden folder is read only when a change names it.
    EXPECT_EQ(counter_->count(AIUsageTokenCounter::Paths{home_ / ".gemini/tmp/.hidden/chats/x.jsonl"}, at + 600).week,
              1025);
    // The ending alone does not make a file relevant: this one lies outside a chats folder.
    EXPECT_FALSE(counter_->isRelevant(home_ / ".gemini/tmp/h/notes.json"));
    EXPECT_TRUE(counter_->isRelevant(home_ / ".gemini/tmp/h/chats/two.json"));
}

}  // namespace
}  // namespace pellucor::kit
