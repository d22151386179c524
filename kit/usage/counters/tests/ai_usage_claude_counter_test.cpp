#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "kit/usage/counters/ai_usage_claude_counter.h"
#include "kit/usage/counters/tests/usage_fixture_home.h"
#include "kit/usage/model/tests/usage_test_calendar.h"

namespace pellucor::kit {
namespace {

using platform::Date;
using testing::claudeLine;
using testing::UsageFixtureHome;

// Files are made now, so their lines are stamped from now on (a line more
// than 3 s older than its file is not booked).
class ClaudeCounterTest : public ::testing::Test {
  protected:
    ClaudeCounterTest() { platform::createFolders(home_ / ".claude/projects"); }

    std::unique_ptr<AIUsageClaudeCounter> makeCounter() {
        auto counter = std::make_unique<AIUsageClaudeCounter>(home_ / ".claude/projects");
        counter->setPaces(false);
        return counter;
    }

    static Date minuteStart() { return Date::fromUnixTime(std::floor(Date::now().unixTime() / 60) * 60 + 60); }
    std::int64_t total(const AIUsageClaudeCounter& counter) const {
        std::int64_t sum = 0;
        for (const auto& [minute, tokens] : counter.minutes())
            sum += tokens;
        return sum;
    }

    testing::FixedCalendar calendar_;
    UsageFixtureHome home_;
};

TEST_F(ClaudeCounterTest, AReplyWrittenThriceIsBookedByItsGrowth) {
    const Date start = minuteStart();
    home_.write(".claude/projects/p/s.jsonl",
                claudeLine("m1", "r1", start, 60, 40) + claudeLine("m1", "r1", start + 70, 200, 50) +
                    claudeLine("m1", "r1", start + 80, 200, 50) + testing::claudeUserLine(start + 90) +
                    claudeLine("m2", "r2", start + 120, 5, 5) + claudeLine("m1", "r1", start + 130, 200, 50));
    auto counter = makeCounter();
    const auto use = counter->count(std::nullopt, start + 3600);
    const std::int64_t first = aiUsageUnixMinute(start.unixTime());
    // 100 then 150 in the reply's first minute; the repeat after m2 counts again.
    EXPECT_EQ(counter->minutes().at(first), 250);
    EXPECT_EQ(counter->minutes().at(first + 2), 260);
    EXPECT_EQ(use.week, 510);
    EXPECT_EQ(use.window, 510);
}

TEST_F(ClaudeCounterTest, RepliesStampedAheadOfNowWaitForTheirMinute) {
    const Date start = minuteStart();
    home_.write(".claude/projects/p/s.jsonl", claudeLine("m1", "r1", start, 60, 40) +
                                                  claudeLine("m2", "r2", start + 3600, 5, 5) +
                                                  claudeLine("m3", "r3", start + 2 * 86400, 7, 0) +
                                                  claudeLine("m4", "r4", Date::fromUnixTime(253402300740), 9, 0));
    auto counter = makeCounter();
    const auto now = counter->count(std::nullopt, start + 60);
    EXPECT_EQ(now.window, 100);
    EXPECT_EQ(now.windowStart, start);
    EXPECT_EQ(now.lastUsed, start);
    // The file unchanged, the reply an hour ahead counts once its minute comes.
    const auto later = counter->count(std::nullopt, start + 3660);
    EXPECT_EQ(later.window, 110);
    EXPECT_EQ(later.lastUsed, start + 3600);
}

TEST_F(ClaudeCounterTest, LinesThatAreNoCompleteReply) {
    const Date time = Date::fromUnixTime(1767225600);
    const std::string good = claudeLine("m", "r", time, 3, 4);
    EXPECT_EQ(AIUsageClaudeCounter::parseLine(good)->tokens, 7);
    EXPECT_EQ(AIUsageClaudeCounter::parseLine(good)->time, 1767225600);
    const std::string body = good.substr(0, good.size() - 1);
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string line = body;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    const std::string rejected[] = {
        replaced(R"("type":"assistant","uuid")", R"("type":"summary","uuid")"),
        replaced(R"("timestamp")", R"("stamp")"),
        replaced(R"("usage")", R"("usages")"),
        replaced(R"("cwd":"/home/u/project")", "\"cwd\":\"" + std::string(5000, 'd') + "\""),
        body.substr(0, body.size() - 1),  // cut off before its closing brace
        body.substr(0, body.find(R"(,"uuid")")),
        "[" + body + "]",
        replaced(R"("input_tokens":3)", R"("input_tokens":[3)"),
    };
    for (const auto& line : rejected)
        EXPECT_FALSE(AIUsageClaudeCounter::parseLine(line)) << line.substr(0, 300);
    // Only the four counts, digits only.
    EXPECT_EQ(AIUsageClaudeCounter::parseLine(replaced(R"("input_tokens":3)", R"("input_tokens":3.9)"))->tokens, 7);
    EXPECT_EQ(
        AIUsageClaudeCounter::parseLine(replaced(R"("cache_read_input_tokens":0)", R"("cache_read_input_tokens":10)"))
            ->tokens,
        17);
    // The key keeps message and request ids apart.
    const auto a = AIUsageClaudeCounter::parseLine(claudeLine("ab", "c", time, 1, 1));
    const auto b = AIUsageClaudeCounter::parseLine(claudeLine("a", "bc", time, 1, 1));
    EXPECT_NE(a->key, b->key);
}

// The role marker counts within the line's first 4096 bytes, wherever it
// stands against the search's sixteen-byte steps.
TEST_F(ClaudeCounterTest, TheRoleMarkerCountsWithinTheFirst4096Bytes) {
    const std::string marker = R"("role":"assistant")";
    const std::string plain = claudeLine("m", "r", Date::fromUnixTime(1767225600), 3, 4);
    const std::size_t markerEnd = plain.find(marker) + marker.size();
    const auto withCwdLonger = [&](std::size_t extra) {
        std::string line = plain;
        line.insert(line.find("/home/u/project"), extra, 'd');
        return line;
    };
    for (std::size_t extra = 0; extra < 40; ++extra)
        EXPECT_TRUE(AIUsageClaudeCounter::parseLine(withCwdLonger(extra))) << extra;
    for (std::size_t end = 4096 - 20; end <= 4096 + 20; ++end)
        EXPECT_EQ(AIUsageClaudeCounter::parseLine(withCwdLonger(end - markerEnd)).has_value(), end <= 4096) << end;
    // Its first two bytes alone, or all but its last byte, are no marker.
    std::string near = plain;
    near.replace(near.find(marker), marker.size(), R"("ro":"assistant")");
    EXPECT_FALSE(AIUsageClaudeCounter::parseLine(near));
    near = plain;
    near.replace(near.find(marker), marker.size(), R"("role":"assistan")");
    EXPECT_FALSE(AIUsageClaudeCounter::parseLine(near));
}

TEST_F(ClaudeCounterTest, AppendsAreReadFromTheMarkAndPartialLinesWait) {
    const Date start = minuteStart();
    const std::string path = home_.write(".claude/projects/p/s.jsonl", claudeLine("m1", "r1", start, 10, 0));
    auto counter = makeCounter();
    counter->count(std::nullopt, start + 600);
    const std::string second = claudeLine("m2", "r2", start + 60, 20, 0);
    home_.append(".claude/projects/p/s.jsonl", second.substr(0, 40));
    counter->count(AIUsageTokenCounter::Paths{path}, start + 600);
    EXPECT_EQ(total(*counter), 10);
    const auto offset = counter->marks().at(path).offset;
    home_.append(".claude/projects/p/s.jsonl", second.substr(40));
    counter->count(AIUsageTokenCounter::Paths{path}, start + 600);
    EXPECT_EQ(total(*counter), 30);
    EXPECT_EQ(counter->marks().at(path).offset, offset + second.size());
    // A full pass after a reset books each reply once again, not twice.
    counter->reset();
    counter->count(std::nullopt, start + 600);
    EXPECT_EQ(total(*counter), 30);
}

TEST_F(ClaudeCounterTest, WhatACutRewrittenOrReplacedFileBookedStaysBooked) {
    const Date start = minuteStart();
    const std::string first = claudeLine("m1", "r1", start, 100, 0);
    const std::string path = home_.write(".claude/projects/p/s.jsonl", first + claudeLine("m2", "r2", start, 40, 0));
    auto counter = makeCounter();
    const auto after = [&](const char* change, const std::string& bytes) {
        if (std::string_view(change) == "write") {
            home_.write(".claude/projects/p/s.jsonl", bytes);  // the same file, cut below its mark
        } else {
            home_.replace(".claude/projects/p/s.jsonl", bytes);  // a new file at the same path
        }
        counter->count(AIUsageTokenCounter::Paths{path}, start + 600);
        return total(*counter);
    };
    counter->count(std::nullopt, start + 600);
    EXPECT_EQ(total(*counter), 140);
    // m1 is read again and replaces its booking; m2 was spent all the same.
    EXPECT_EQ(after("write", first), 140);
    const std::string small = claudeLine("m5", "r5", start, 5, 0);
    EXPECT_EQ(after("write", small), 145);
    EXPECT_EQ(after("replace", small), 145);
    EXPECT_EQ(after("replace", first + claudeLine("m3", "r3", start, 7, 0)), 152);
    // A file gone keeps its bookings too, through a full count.
    std::remove(path.c_str());
    counter->count(std::nullopt, start + 600);
    EXPECT_EQ(total(*counter), 152);
}

TEST_F(ClaudeCounterTest, LinesOlderThanTheirFileOrTheHorizon) {
    const Date start = minuteStart();
    const auto info = AIUsageFileInfo::of(home_.write(".claude/projects/probe.jsonl", ""));
    if (!info || info->created == Date::distantPast()) GTEST_SKIP() << "no birth times on this file system";
    const Date created = info->created;
    home_.write(".claude/projects/probe.jsonl",
                claudeLine("old", "r", created - 10, 50, 0) + claudeLine("edge", "r", created - 2, 5, 0));
    auto counter = makeCounter();
    counter->count(std::nullopt, start + 600);
    EXPECT_EQ(total(*counter), 5);
    // Before the horizon: the reply's state is taken, nothing booked, and its
    // later lines book nothing either.
    home_.append(".claude/projects/probe.jsonl",
                 claudeLine("gone", "r", start - 200000, 9, 0) + claudeLine("gone", "r", start + 5, 20, 0));
    counter->count(std::nullopt, start + 600);
    EXPECT_EQ(total(*counter), 5);
}

TEST_F(ClaudeCounterTest, ALineOverSixteenMebibytesIsDroppedWhereverTheChunksCutIt) {
    const Date start = minuteStart();
    // Over the limit by half a mebibyte: the chunks leave less than the limit
    // carried before the last piece arrives.
    const std::string huge = claudeLine("h", "r", start, 8, 0, (16 << 20) + (1 << 19));
    home_.write(".claude/projects/p/s.jsonl",
                claudeLine("a", "r", start, 1, 0) + huge + claudeLine("b", "r", start, 2, 0));
    // A long line that fits is still read, across chunks.
    home_.write(".claude/projects/p/t.jsonl", claudeLine("c", "r", start, 4, 0, 3 << 20));
    auto counter = makeCounter();
    counter->count(std::nullopt, start + 600);
    EXPECT_EQ(total(*counter), 7);
}

TEST(AIUsageLineReaderTest, TheBufferIsPageAligned) {
    // A read copied into a buffer off a page boundary costs the kernel about three times as much.
    AIUsageLineReader reader;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(reader.buffer()) % 4096, 0u);
}

TEST_F(ClaudeCounterTest, ToolResultsAreNeverRead) {
    const Date start = minuteStart();
    const std::string path = home_.write(".claude/projects/p/tool-results/x.jsonl", claudeLine("a", "r", start, 1, 0));
    auto counter = makeCounter();
    counter->count(std::nullopt, start + 600);
    counter->count(AIUsageTokenCounter::Paths{path}, start + 600);
    EXPECT_EQ(total(*counter), 0);
    EXPECT_FALSE(counter->isRelevant(path));
    EXPECT_TRUE(counter->isRelevant(home_ / ".claude/projects/p/a.jsonl"));
}

TEST_F(ClaudeCounterTest, BisectionFindsALineBeforeTheTarget) {
    // 20 MiB of lines a second apart.
    const Date first = Date::fromUnixTime(1767225600);
    std::string log;
    int index = 0;
    while (log.size() < (20u << 20))
        log += claudeLine("m" + std::to_string(index), "r", first + index, 1, 1, 900), ++index;
    const std::string path = home_.write(".claude/projects/big.jsonl", log);
    auto counter = makeCounter();
    const double target = (first + index * 0.6).unixTime();
    const auto start = counter->seekStart(path, log.size(), target);
    ASSERT_GT(start, 0u);
    ASSERT_EQ(log[start - 1], '\n');
    const auto line = AIUsageClaudeCounter::parseLine(log.substr(start, log.find('\n', start) - start));
    ASSERT_TRUE(line);
    EXPECT_LT(line->time, target);
    EXPECT_GT(line->time, target - 4000);  // within about two mebibytes of lines
}

}  // namespace
}  // namespace pellucor::kit
