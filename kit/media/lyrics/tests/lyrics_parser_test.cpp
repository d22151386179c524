/*
 * Checks the lyrics parser, the word-tag scanner and the lookup of a line by time. Parsing runs
 * from a table of texts and the lines they must give, the scanner is held against a regular
 * expression, and the lookup works on short lists already in time order. The tests share no state,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include "kit/media/lyrics/lyrics_text.h"
#include "kit/media/lyrics/pellucor_lyrics.h"

namespace pellucor::kit::PellucorLyrics {
namespace {

// Gives a braced list its type, so that a test can write one inline.
std::vector<Line> lines(std::vector<Line> list) { return list; }

TEST(LyricsParserTest, TagsOffsetsAndWords) {
    struct Case {
        const char* text;
        std::vector<Line> expected;
    };
    // The number after the first colon is seconds, so 1:02.5 is 62.5. A third part is read as
    // decimals: 50 adds 0.5 and 05 adds 0.05. An offset is in milliseconds and is taken away from
    // the lines after it: 500 turns 1.00 into 0.5, -500 gives 1.5, and 0.20 stops at 0. Lines of
    // equal time keep their order in the text.
    const Case cases[] = {
        {"[00:12.34]Hello", {{12.34, "Hello"}}},
        {"[1:02.5]x", {{62.5, "x"}}},
        {"[00:12]x", {{12, "x"}}},
        {"[00:12.34][01:02.00]Chorus", {{12.34, "Chorus"}, {62, "Chorus"}}},
        {"[01:02:50]x", {{62.5, "x"}}},
        {"[01:02:05]x", {{62.05, "x"}}},
        {"[-1:10.00]x\n[xx:10.00]x\n[1.5:10]x", {}},
        {"[00:nan]x\n[00:inf]x\n[00:0x1A]x\n[01:02:nan]x", {}},
        {"[offset:500]\n[00:01.00]x", {{0.5, "x"}}},
        {"[offset:-500]\n[00:01.00]x", {{1.5, "x"}}},
        {"[offset:500]\n[00:00.20]x", {{0, "x"}}},
        {"[00:01.00]x\n[offset:500]", {{1, "x"}}},
        {"[OFFSET: 250 ]\n[00:01.00]x", {{0.75, "x"}}},
        {"[offset:nan]\n[00:01.00]x", {{1, "x"}}},
        {"[00:10.00]", {{10, ""}}},
        {"   \n[ar:Someone]", {}},
        {"[00:10.00]<00:10.50>Hel<00:11.00>lo", {{10, "Hello"}}},
        {"[00:10.00]  spaced \t", {{10, "spaced"}}},
        {"[00:10.00][Chorus] La", {{10, "La"}}},
        {"[00:10.00]La [Chorus]", {{10, "La [Chorus]"}}},
        {"[00:10.00][00:20", {{10, "[00:20"}}},
        {"[00:20.00]b\n[00:10.00]a\n[00:10.00]c", {{10, "a"}, {10, "c"}, {20, "b"}}},
        {"\xef\xbb\xbf[00:01.00]a\r\n[00:02.00]b\r[00:03.00]c\xe2\x80\xa8[00:04.00]d",
         {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}},
        {"no tags at all", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parser::parse(c.text), c.expected) << c.text;
}

TEST(LyricsParserTest, TheWordTagScannerRemovesWhatTheExpressionMatches) {
    // Arabic-Indic, Devanagari and full-width digits are decimal digits too;
    // superscripts and Roman numerals are not.
    const char* cases[] = {
        "<00:10.50>Hel<00:11.00>lo",
        "a<1:2>b<3:4:5>c<6:7.8>d",
        "<\xd9\xa1\xd9\xa2:\xd9\xa3\xd9\xa4>x<\xe0\xa5\xa7:\xe0\xa5\xa8>y<\xef\xbc\x91:\xef\xbc\x92>z",
        "<\xc2\xb2:1>x<1:\xe2\x85\xa0>y",
        "<<1:2>>",
        "<1:2.>x<1:2.3.4>y<1:2:>z",
        "<:1>x<1:>y<1>z<1:2",
        "<1:2.3>>",
        "<12345678901234567890:1>",
        "no tags <b>bold</b> < 1:2 >",
        "",
        "<",
    };
    // The expression's result is the expected value, so a new case needs only its text.
    for (const char* text : cases)
        EXPECT_EQ(lyrics_text::removingWordTimeTags(text), lyrics_text::removing(text, "<\\d+:\\d+(?:[.:]\\d+)?>"))
            << text;
    // Ill-formed UTF-8 around a tag stays as it was; the trimming after replaces it.
    EXPECT_EQ(lyrics_text::removingWordTimeTags("\xff<1:2>\xe0\xa5"), "\xff\xe0\xa5");
}

TEST(LyricsParserTest, LineLookup) {
    const auto list = lines({{0, "a"}, {5, "b"}, {10, "c"}});
    EXPECT_EQ(lineIndex(list, -1), std::nullopt);
    EXPECT_EQ(lineIndex(list, 0), 0u);
    EXPECT_EQ(lineIndex(list, 7), 1u);
    EXPECT_EQ(lineIndex(list, 10), 2u);
    EXPECT_EQ(lineIndex(list, 99), 2u);
    EXPECT_EQ(lineIndex({}, 1), std::nullopt);
    // Of lines with equal times the last one is found.
    EXPECT_EQ(lineIndex(lines({{1, "a"}, {1, "b"}}), 1), 1u);
}

}  // namespace
}  // namespace pellucor::kit::PellucorLyrics
