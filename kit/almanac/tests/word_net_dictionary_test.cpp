/*
 * Looks words up in a small fixture folder, in folders without usable data and, where installed,
 * in the system's WordNet files. Most lookups go through WordOfTheDay::meaning, so they cover both
 * the line that entry() builds and the parser that takes it apart again.
 */
#include "kit/almanac/word_net_dictionary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace pellucor {
namespace {

const std::string wordNetFixture = std::string(PELLUCOR_ALMANAC_FIXTURES) + "/wordnet";

TEST(WordNetDictionary, TheFirstSenseOfTheFirstPartOfSpeech) {
    const auto dictionary = WordNetDictionary(wordNetFixture).dictionary();
    struct Case {
        const char* word;
        std::optional<DictionaryMeaning> meaning;
    };
    // The meaning keeps the spelling asked for, though the search uses lower case. "blor" and
    // "blorfs" show that a lemma must match whole, neither as a prefix nor as a plural; the empty
    // word and the one with a newline are refused before a file is opened.
    const Case cases[] = {
        {"blorf", DictionaryMeaning{"blorf", std::nullopt, "noun", "A small smooth stone"}},
        {"Blorf", DictionaryMeaning{"Blorf", std::nullopt, "noun", "A small smooth stone"}},
        {"glimmer", DictionaryMeaning{"glimmer", std::nullopt, "verb", "Shine faintly"}},
        {"shiny", DictionaryMeaning{"shiny", std::nullopt, "adjective", "Reflecting light"}},
        {"quickly", DictionaryMeaning{"quickly", std::nullopt, "adverb", "With rapid movements"}},
        {"haiku",
         DictionaryMeaning{"haiku", std::nullopt, "noun", "An epigrammatic Japanese verse form of three short lines"}},
        {"blor", std::nullopt},
        {"blorfs", std::nullopt},
        {"zebra", std::nullopt},
        {"", std::nullopt},
        {"blorf\n", std::nullopt},
    };
    for (const Case& each : cases)
        EXPECT_EQ(WordOfTheDay::meaning(each.word, dictionary), each.meaning) << each.word;
    // The space becomes an underscore for the search alone; the entry repeats the word as given.
    EXPECT_EQ(WordNetDictionary(wordNetFixture).entry("tide pool"),
              "tide pool noun a pool of water left on a beach by the tide");
}

TEST(WordNetDictionary, WithoutTheDataThereIsNoDictionary) {
    EXPECT_TRUE(WordOfTheDay::isDictionaryAvailable(WordNetDictionary(wordNetFixture).dictionary()));
    EXPECT_FALSE(WordOfTheDay::isDictionaryAvailable(WordNetDictionary("/nonexistent/wordnet").dictionary()));
    // A FIFO where the index should be is passed over, never waited on.
    char pattern[] = "/tmp/pellucor-wordnet-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not
    // a literal.
    const std::string folder = ::mkdtemp(pattern);
    // A plain blocking open of a FIFO for reading would hang here until a writer came.
    ASSERT_EQ(::mkfifo((folder + "/index.noun").c_str(), 0600), 0);
    EXPECT_FALSE(WordOfTheDay::isDictionaryAvailable(WordNetDictionary(folder).dictionary()));
    std::filesystem::remove_all(folder);
}

TEST(WordNetDictionary, ReadsTheSystemsData) {
    if (!std::filesystem::exists("/usr/share/wordnet/index.noun")) GTEST_SKIP() << "wordnet-base is not installed";
    // The first of water's six senses, as `wn water -over` lists them.
    EXPECT_EQ(WordOfTheDay::meaning("water", WordNetDictionary("/usr/share/wordnet").dictionary()),
              (DictionaryMeaning{"water", std::nullopt, "noun",
                                 "Binary compound that occurs at room temperature as a clear colorless odorless "
                                 "tasteless liquid"}));
}

}  // namespace
}  // namespace pellucor
