/*
 * Checks the guards around reading stored JSON: a depth count on the raw text, a parser that
 * returns nothing for deep or malformed text, a splitter that cuts an array into its elements
 * without parsing them, and a typed read that does not throw.
 */
#include "layout/stored_json.h"

#include <gtest/gtest.h>

#include <string>

#include "layout/key_shortcut.h"

namespace pellucor {
namespace {

// Builds nested arrays around an optional core: nested(2, "1") gives [[1]].
std::string nested(std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST(StoredJson, DepthCountsOnlyBracketsOutsideStrings) {
    const std::string deepText = "\"" + std::string(200, '[') + "\"";
    struct Case {
        std::string text;
        bool within;
    };
    // The limit itself is allowed, and objects count like arrays. Closing brackets with no opener
    // must not push the count out of range.
    const Case cases[] = {
        {nested(storedJsonMaxDepth), true},
        {nested(storedJsonMaxDepth + 1), false},
        {"{\"a\":" + nested(storedJsonMaxDepth) + "}", false},
        {nested(1, deepText), true},
        // An escaped quote does not end the string; an escaped backslash does not escape the quote.
        {"[\"\\\"" + std::string(200, '{') + "\"]", true},
        {"[\"\\\\\"" + nested(storedJsonMaxDepth) + "]", false},
        {"]]]]" + nested(storedJsonMaxDepth), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonNestsWithin(c.text), c.within) << c.text.substr(0, 80);
}

TEST(StoredJson, ParsingRefusesDeepOrMalformedText) {
    EXPECT_EQ(parseStoredJson(nested(87'000)), std::nullopt);
    EXPECT_EQ(parseStoredJson("[1, 2"), std::nullopt);
    EXPECT_EQ(parseStoredJson(nested(storedJsonMaxDepth, "1")), nlohmann::json::parse(nested(storedJsonMaxDepth, "1")));

    const auto withBrackets = parseStoredJson(nested(1, "\"" + std::string(87'000, '[') + "\""));
    // Stops the test here on failure, before the empty optional is dereferenced below.
    ASSERT_TRUE(withBrackets);
    EXPECT_EQ((*withBrackets)[0].get<std::string>().size(), 87'000u);
}

TEST(StoredJson, ArrayElementsAreFoundWhateverTheirDepth) {
    const std::string deep = nested(87'000);
    // The elements are views into this string, so it has to outlive them.
    const std::string text = " [ {\"a\": \"],[\\\"\"} ,\n" + deep + ", 3,\"x\" ] ";
    auto elements = storedJsonArrayElements(text);
    ASSERT_TRUE(elements);
    EXPECT_EQ(*elements, (std::vector<std::string_view>{"{\"a\": \"],[\\\"\"}", deep, "3", "\"x\""}));
    // An empty array gives an empty list, which is distinct from the nullopt of a failure.
    EXPECT_EQ(storedJsonArrayElements(" [ ] "), std::vector<std::string_view>{});
    for (const char* bad : {"", "{}", "[1, 2", "[1,]", "3", "[1] 2", "[1 2]"})
        EXPECT_EQ(storedJsonArrayElements(bad), std::nullopt) << bad;
    // The explicit length keeps the NUL characters; a plain literal would end after [] and pass as
    // a valid empty array.
    EXPECT_EQ(storedJsonArrayElements(std::string("[]\0\0, 2]", 8)), std::nullopt);
}

TEST(StoredJson, ReadingGivesNothingInsteadOfThrowing) {
    EXPECT_EQ(readJson<KeyShortcut>(nlohmann::json::parse(R"({"key": 36, "modifiers": 3})")),
              (KeyShortcut{KeyCode::returnKey, KeyModifiers(3)}));
    for (const char* bad : {R"({"key": 36})", R"({"key": -1, "modifiers": 3})", "[]", "null"})
        EXPECT_EQ(KeyShortcut::fromJson(nlohmann::json::parse(bad)), std::nullopt) << bad;
}

}  // namespace
}  // namespace pellucor
