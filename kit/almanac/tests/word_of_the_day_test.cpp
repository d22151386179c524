/*
 * Covers the choice of a day's word, runs of consecutive words, the parsing of dictionary text and
 * lookups through a supplied function. The expected indices fit one rule: days since 2001-01-01 in
 * the calendar's zone, times the step, modulo the 401 words. The parser and lookup tests use
 * made-up entries, so they need no dictionary on the machine.
 */
#include "kit/almanac/word_of_the_day.h"

#include <gtest/gtest.h>

#include <set>

#include "kit/almanac/tests/calendar_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;

TEST(WordOfTheDay, DayIndices) {
    EXPECT_EQ(WordOfTheDay::step(), 152);
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        auto calendar = almanac_test::gregorian(zone);
        struct Case {
            int year, month, day, index;
            const char* word;
        };
        // 2000-12-31 is day -1: -152 modulo 401 is 249, so days before the start wrap to a
        // positive index. 2024-01-01 is day 8400, and 8400 * 152 = 1276800 leaves 16.
        const Case cases[] = {{2001, 1, 1, 0, "acorn"},         {2001, 1, 2, 152, "gusto"},
                              {2000, 12, 31, 249, "opulent"},   {2024, 1, 1, 16, "banquet"},
                              {2024, 2, 29, 162, "hinterland"}, {2025, 1, 1, 310, "sojourn"}};
        for (const auto& each : cases) {
            calendar->clear();
            // ICU months count from 0. The last minute of the day shows that the index holds until
            // local midnight, even in zones far from UTC.
            calendar->set(each.year, each.month - 1, each.day, 23, 59);
            UErrorCode status = U_ZERO_ERROR;
            const auto date = platform::Date::fromUnixTime(calendar->getTime(status) / 1000.0);
            EXPECT_EQ(WordOfTheDay::dayIndex(date, *calendar), each.index) << zone << " " << each.year;
            EXPECT_EQ(WordOfTheDay::word(date, *calendar), each.word);
        }
    }
    // The word turns at local midnight, not at midnight UTC.
    auto tokyo = almanac_test::gregorian("Asia/Tokyo");
    // 15:30 UTC is 00:30 on 2 January in Tokyo, hence the word of day 1.
    EXPECT_EQ(WordOfTheDay::word(at("2001-01-01T15:30:00Z"), *tokyo), "gusto");
    std::set<int> seen;
    for (int day = 0; day < 401; ++day)
        seen.insert(WordOfTheDay::dayIndex(at("2030-05-05T12:00:00Z") + day * 86400.0, *almanac_test::gregorian()));
    // 152 and 401 share no factor, so 401 days in a row visit each index once before one repeats.
    EXPECT_EQ(seen.size(), 401u);
}

TEST(WordOfTheDay, RunsOfWords) {
    auto calendar = almanac_test::gregorian();
    const auto day = at("2024-01-01T12:00:00Z");
    // A run follows the table from the day's index 16 to 17 and 18; it does not jump by the step
    // as successive days do.
    EXPECT_EQ(WordOfTheDay::wordsFrom(day, 3, *calendar), (std::vector<std::string_view>{"banquet", "banter", "bask"}));
    EXPECT_TRUE(WordOfTheDay::wordsFrom(day, 0, *calendar).empty());
    const auto all = WordOfTheDay::wordsFrom(day, 500, *calendar);
    ASSERT_EQ(all.size(), 401u);
    // Position 384 holds table index 16 + 384 = 400, the last word; the next position wraps to
    // index 0.
    EXPECT_EQ(all[400 - 16], "zigzag");
    EXPECT_EQ(all[401 - 16], "acorn");
    EXPECT_EQ(std::set<std::string_view>(all.begin(), all.end()).size(), 401u);
}

TEST(WordOfTheDay, ParserExamples) {
    using Meaning = DictionaryMeaning;
    const std::string full =
        "blorf | blôrf | noun 1 a small flat stone used in a game: she threw the blorf. 2 the game itself. ORIGIN a "
        "children's game.";
    EXPECT_EQ(WordOfTheDay::parse(full, "blorf"),
              (Meaning{"blorf", "blôrf", "noun", "A small flat stone used in a game"}));
    EXPECT_EQ(WordOfTheDay::parse(full, "Blorf"),
              (Meaning{"Blorf", "blôrf", "noun", "A small flat stone used in a game"}));
    EXPECT_FALSE(WordOfTheDay::parse(full, "blorfs"));
    EXPECT_EQ(WordOfTheDay::parse("blorf noun a stone", "blorf"), (Meaning{"blorf", std::nullopt, "noun", "A stone"}));
    EXPECT_FALSE(WordOfTheDay::parse("a stone", "blorf"));
    // The headword may carry syllable dots and run straight into the part of speech.
    EXPECT_EQ(WordOfTheDay::parse("blor·fnoun | blôrf | 1 a stone", "blorf"),
              (Meaning{"blorf", "blôrf", "noun", "A stone"}));
    // The label before the part of speech and the bracketed group after it are dropped, while the
    // semicolon inside the definition stays.
    EXPECT_EQ(WordOfTheDay::parse("blorf | blôrf | informal noun (in games) a stone; a pebble.", "blorf"),
              (Meaning{"blorf", "blôrf", "noun", "A stone; a pebble"}));
    EXPECT_FALSE(WordOfTheDay::parse("blorf | b | noun a noun of stones", "blorf"));
    // A group that never closes is left as it is; closed ones go, nested or not, together with the
    // comma after them.
    EXPECT_EQ(WordOfTheDay::stripLeadingGroups("(of stones a pebble"), "(of stones a pebble");
    EXPECT_EQ(WordOfTheDay::stripLeadingGroups(" (a) [b (c)], d"), "d");
}

TEST(WordOfTheDay, DictionaryLookup) {
    const WordOfTheDay::Dictionary none = [](std::string_view) { return std::nullopt; };
    EXPECT_FALSE(WordOfTheDay::isDictionaryAvailable(none));
    EXPECT_FALSE(WordOfTheDay::isDictionaryAvailable({}));
    // Answers for a single word, so the availability check passes only if it asks for that word.
    const WordOfTheDay::Dictionary houses = [](std::string_view word) -> std::optional<std::string> {
        if (word == "house") return "house | haʊs | noun a building for people to live in.";
        return std::nullopt;
    };
    EXPECT_TRUE(WordOfTheDay::isDictionaryAvailable(houses));
    EXPECT_EQ(WordOfTheDay::meaning("house", houses)->definition, "A building for people to live in");
}

}  // namespace
}  // namespace pellucor
