/*
 * Checks the JSON scanner, the reading of numbers and dates, and the hashes used with usage logs.
 * The scanner tests follow its position through the text, since each call starts where the one
 * before it stopped. One test compares string ends with a simple reference walk over thousands of
 * generated texts. The rest feed small tables of input and expected value, with malformed entries
 * expected to give none.
 */
#include <gtest/gtest.h>

#include "kit/usage/model/ai_usage_json.h"
#include "kit/usage/model/ai_usage_json_scanner.h"

namespace pellucor::kit {
namespace {

using Separator = AIUsageJSONScanner::Separator;

// False alone does not tell an empty object from a value that is no object. In both cases the
// scanner must have moved past the value, so that the caller can go on behind it: "[1]" ends at
// position 3.
TEST(AIUsageJSONScannerTest, EmptyObjectsConsumeBothBraces) {
    for (std::string_view text : {"{}x", "{ \n}x"}) {
        AIUsageJSONScanner scanner(text);
        EXPECT_FALSE(scanner.enterObject());
        EXPECT_EQ(text[scanner.position()], 'x');
    }
    AIUsageJSONScanner other("[1] x");
    EXPECT_FALSE(other.enterObject());
    EXPECT_EQ(other.position(), 3);
}

// What counts is whether the run of backslashes before a quote is even. Two escape each other and
// the quote closes the string; a single one escapes the quote, and the string goes on to the next.
TEST(AIUsageJSONScannerTest, StringsEndAtUnescapedQuotes) {
    AIUsageJSONScanner even(R"("ab\\" x)");
    EXPECT_EQ(even.text(*even.scanString()), R"(ab\\)");
    AIUsageJSONScanner odd(R"("ab\" x" y)");
    EXPECT_EQ(odd.text(*odd.scanString()), R"(ab\" x)");
    AIUsageJSONScanner open(R"("never closed)");
    // An unclosed string uses up the rest of the text, and the calls after it must report failure
    // or the end, not read on.
    EXPECT_FALSE(open.scanString());
    EXPECT_TRUE(open.atEnd());
    EXPECT_FALSE(open.skipValue());
    EXPECT_FALSE(open.nextKey());
    EXPECT_EQ(open.nextSeparator(), Separator::end);
}

TEST(AIUsageJSONScannerTest, AKeyEndsAtItsColonWithOrWithoutSpaceBefore) {
    // The number is the position just past the colon. In the third text the quotes and letters
    // fill 0 to 3, the line break and tab 4 and 5, and the colon 6, which gives 7.
    const std::pair<std::string_view, std::int64_t> keys[] = {
        {R"("ab":1)", 5}, {R"("ab" :1)", 6}, {"\"ab\"\n\t: 1", 7}, {R"( "ab":)", 6}};
    for (const auto& [text, after] : keys) {
        AIUsageJSONScanner scanner(text);
        const auto key = scanner.nextKey();
        ASSERT_TRUE(key) << text;
        EXPECT_EQ(scanner.text(*key), "ab");
        EXPECT_EQ(scanner.position(), after) << text;
    }
    // Without a colon after the string there is no key, whether the text ends or another character
    // follows.
    for (std::string_view text : {R"("ab")", R"("ab" x)", R"("ab",)"}) {
        AIUsageJSONScanner scanner(text);
        EXPECT_FALSE(scanner.nextKey()) << text;
    }
}

// Strings long enough to be taken sixteen bytes at a time, with runs of
// backslashes across the steps' edges, end where a byte-by-byte walk that
// steps over each escape ends them.
TEST(AIUsageJSONScannerTest, LongStringsEndWhereAWalkOverTheEscapesEndsThem) {
    // The reference answer. It starts behind the opening quote and takes two steps at a backslash,
    // so an escaped quote is never looked at. A backslash at the very end steps past the text and
    // gives none.
    const auto walked = [](std::string_view text) -> std::optional<std::int64_t> {
        for (std::size_t index = 1; index < text.size(); index += text[index] == '\\' ? 2 : 1)
            if (text[index] == '"') return static_cast<std::int64_t>(index);
        return std::nullopt;
    };
    // A fixed seed makes the texts the same on each run, so a failure can be repeated. The
    // unsigned arithmetic may wrap freely.
    unsigned seed = 7;
    for (int trial = 0; trial < 4000; ++trial) {
        std::string text = "\"";
        // Lengths run from 1 to 70, which covers texts shorter than one sixteen-byte step and
        // texts that span several.
        const std::size_t length = 1 + trial % 70;
        for (std::size_t index = 0; index < length; ++index) {
            seed = seed * 1103515245 + 12345;
            const unsigned pick = (seed >> 16) % 8;
            // Three picks in eight are backslashes, so long runs are common, and one in eight is a
            // quote, so some texts stay unclosed.
            text += pick < 3 ? '\\' : pick < 4 ? '"' : 'a';
        }
        AIUsageJSONScanner scanner(text);
        const auto range = scanner.scanString();
        const auto expected = walked(text);
        ASSERT_EQ(range.has_value(), expected.has_value()) << text;
        if (range) {
            // The range ends at the index of the closing quote, which is what the walk returns.
            EXPECT_EQ(range->end, *expected) << text;
        }
    }
}

TEST(AIUsageJSONScannerTest, SkipsContainersWithBracketsInStrings) {
    // The bracket at index 7 is inside a string and must not close the array; the real one is at
    // 13, so the scanner stops at 14.
    AIUsageJSONScanner array(R"([{"a":"]"}, 2] tail)");
    EXPECT_TRUE(array.skipValue());
    EXPECT_EQ(array.position(), 14);
    // A closing bracket with no value before it is left in place, so the code reading the
    // enclosing container still finds it.
    AIUsageJSONScanner lone("]");
    EXPECT_TRUE(lone.skipValue());
    EXPECT_EQ(lone.position(), 0);
    AIUsageJSONScanner cut(R"({"a": [1, 2)");
    EXPECT_FALSE(cut.skipValue());
}

// Walks an object as a caller would, key, value, separator, until no comma follows. The last
// separator then tells a closing brace from a text that simply stops, even when the last value was
// read whole.
TEST(AIUsageJSONScannerTest, AWalkTellsAClosedObjectFromACutOne) {
    const auto walk = [](std::string_view text) {
        AIUsageJSONScanner scanner(text);
        EXPECT_TRUE(scanner.enterObject());
        Separator separator;
        do {
            if (!scanner.nextKey() || !scanner.skipValue()) return Separator::other;
            separator = scanner.nextSeparator();
        } while (separator == Separator::comma);
        return separator;
    };
    EXPECT_EQ(walk(R"({"a": 1, "b": {"c": [true]}})"), Separator::closed);
    EXPECT_EQ(walk(R"({"a": 1, "b": 2)"), Separator::end);
}

TEST(AIUsageJSONScannerTest, LeadingDigits) {
    // Reading stops at the first character that is no digit, so 12.9 gives 12, and a minus sign or
    // quote gives 0. Too many digits stop at the largest integer instead of wrapping, and a
    // container gives none.
    const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
        {"123,", 123},         {" 12.9}", 12}, {"-5,", 0}, {"\"7\",", 0}, {"99999999999999999999999,", INT64_MAX},
        {"[1,", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        AIUsageJSONScanner scanner(text);
        EXPECT_EQ(scanner.readLeadingDigits(), expected) << text;
    }
}

TEST(AIUsageJSONTest, FastTimeStamps) {
    const double ten = 1740823200;  // 2025-03-01T10:00:00Z
    // A day past the end of its month is carried over, but month 13 is refused. An offset is
    // subtracted, so 12:00 at +02:00 is 10:00 UTC.
    const std::pair<std::string_view, std::optional<double>> cases[] = {
        {"2025-03-01T10:00:00Z", ten},
        {"2025-03-01T10:00:00.250Z", ten + 0.25},
        {"2025-03-01T10:00:00.Z", ten},
        {"2025-02-30T00:00:00Z", 1740873600},  // runs on to 2 March
        {"2025-03-01T10:00:00+00:00", ten},
        {"2025-03-01T12:00:00+02:00", ten},
        {"2025-13-01T10:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto value = AIUsageJSON::fastISODate(text);
        ASSERT_EQ(value.has_value(), expected.has_value()) << text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *expected) << text;
        }
    }
    EXPECT_EQ(AIUsageJSON::daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(AIUsageJSON::daysFromCivil(1969, 12, 31), -1);
    // 10957 days lead to 1 January 2000, then 31 for January and 29 for a leap February.
    EXPECT_EQ(AIUsageJSON::daysFromCivil(2000, 3, 1), 11017);
}

TEST(AIUsageJSONTest, NumbersAndDatesFromValues) {
    using nlohmann::json;
    // A string counts as a number only if all of it is one: a leading space, a trailing percent
    // sign or a hex prefix rules it out.
    const json values[] = {json(86400), json("86400"),  json(" 1"),   json("12%"),
                           json(true),  json::object(), json("0x10"), json("2025-03-01T10:00:00.5Z")};
    EXPECT_EQ(AIUsageJSON::number(&values[0]), 86400);
    EXPECT_EQ(AIUsageJSON::number(&values[1]), 86400);
    EXPECT_FALSE(AIUsageJSON::number(&values[2]));
    EXPECT_FALSE(AIUsageJSON::number(&values[3]));
    EXPECT_FALSE(AIUsageJSON::number(&values[4]));  // a boolean is no number
    EXPECT_FALSE(AIUsageJSON::number(&values[6]));
    EXPECT_FALSE(AIUsageJSON::number(nullptr));
    const auto day = platform::Date::fromUnixTime(86400);
    // Numbers and numeric strings are taken as Unix seconds, other strings as time stamps, and an
    // object gives none.
    EXPECT_EQ(AIUsageJSON::date(&values[0]), day);
    EXPECT_EQ(AIUsageJSON::date(&values[1]), day);
    EXPECT_FALSE(AIUsageJSON::date(&values[5]));
    EXPECT_EQ(AIUsageJSON::date(&values[7]), platform::Date::fromUnixTime(1740823200.5));
}

// Both pairs in the first line join to "abc", so the hash must also reflect where the first part
// ends. A missing second part differs from an empty one, and a zero byte differs from no bytes.
TEST(AIUsageHashTest, PairsDoNotDependOnWhereTheBytesSplit) {
    EXPECT_NE(aiUsageHashPair("ab", "c"), aiUsageHashPair("a", "bc"));
    EXPECT_NE(aiUsageHashPair("abc", std::nullopt), aiUsageHashPair("ab", "c"));
    EXPECT_NE(aiUsageHashPair("abc", std::nullopt), aiUsageHashPair("abc", ""));
    EXPECT_EQ(aiUsageHashPair("msg_1", "req_1"), aiUsageHashPair("msg_1", "req_1"));
    EXPECT_NE(aiUsageHash(""), aiUsageHash(std::string_view("\0", 1)));
}

}  // namespace
}  // namespace pellucor::kit
