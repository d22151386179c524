/*
 * Checks how text is compared, lower-cased and judged blank when it holds accents, invisible
 * characters or bytes that are not UTF-8. Two spellings of one word serve as the shared sample,
 * and the later tests run small tables through one function at a time. A recurring rule is that
 * ill-formed bytes come back unchanged instead of being replaced.
 */
#include "layout/unicode_text.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

const std::string kComposed = "Caf\u00e9";     // é as one code point
const std::string kDecomposed = "Cafe\u0301";  // e + combining acute

TEST(UnicodeText, CanonicallyEquivalentTextsAreEqualAndHashAlike) {
    // The two samples must differ as bytes, or the equalities below would hold without any
    // normalization.
    EXPECT_NE(kComposed, kDecomposed);
    EXPECT_TRUE(canonicallyEqual(kComposed, kDecomposed));
    EXPECT_EQ(canonicalHash(kComposed), canonicalHash(kDecomposed));
    EXPECT_EQ(nfc(kDecomposed), kComposed);
    EXPECT_FALSE(canonicallyEqual("Cafe", "cafe"));
    EXPECT_FALSE(canonicallyEqual(kComposed, "Cafe"));
}

TEST(UnicodeText, IllFormedBytesAreKeptAndStayDistinct) {
    // Neither 0xFF nor 0xFE can occur in UTF-8. If both were turned into U+FFFD, the two strings
    // would wrongly compare equal.
    const std::string a = "ab\xff", b = "ab\xfe";
    EXPECT_EQ(nfc(a), a);
    EXPECT_FALSE(canonicallyEqual(a, b));
    EXPECT_EQ(unicodeLowercased("AB\xff"), "AB\xff");
}

TEST(UnicodeText, WellFormedUtf8) {
    for (const char* good : {"", "Desk", "Caf\u00e9", "\U0001F5A5 Studio"})
        EXPECT_TRUE(isWellFormedUtf8(good)) << good;
    // A stray continuation, a cut sequence, an overlong slash, an encoded
    // surrogate, a code point past U+10FFFF.
    for (const char* bad : {"ab\xff", "\x80", "caf\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_FALSE(isWellFormedUtf8(bad)) << bad;
    // The explicit length keeps the embedded NUL; built from the bare literal, the string would
    // stop after "a".
    EXPECT_TRUE(isWellFormedUtf8(std::string("a\0b", 3)));
}

TEST(UnicodeText, LowerCasingCoversMoreThanAscii) {
    EXPECT_EQ(unicodeLowercased("6X4"), "6x4");
    EXPECT_EQ(unicodeLowercased("\u00c9T\u00c9 \u0394"), "\u00e9t\u00e9 \u03b4");
}

TEST(UnicodeText, NamesThatLookAlikeShareOneForm) {
    const std::pair<std::string, std::string> alike[] = {
        {"\u00c9CLAIR", "\u00e9clair"},        // case beyond ASCII
        {"e\u0301clair", "\u00e9clair"},       // decomposed
        {"Archive\u200b", "archive"},          // a zero-width space
        {"\uff2d\uff41\uff49\uff4c", "mail"},  // full-width letters
        {"Stra\u00dfe", "strasse"},
    };
    for (const auto& [name, form] : alike)
        EXPECT_EQ(lookAlikeForm(name), form) << name;
    // Folding drops case and width but keeps accents, so these remain two names.
    EXPECT_NE(lookAlikeForm("\u00e9clair"), lookAlikeForm("eclair"));
    EXPECT_EQ(lookAlikeForm("ab\xff"), "ab\xff");
}

TEST(UnicodeText, ANameOfOnlyInvisibleCharactersShowsNothing) {
    const std::pair<std::string, bool> names[] = {
        {"", true},
        {" \t\u00a0\u3000", true},
        {"\u200b", true},
        {"\u2060\u00ad \ufeff", true},
        {"\u180e\U000e0041", true},
        {"\u2800", true},
        {"\u2801", false},
        {"\u200b.", false},
        {"\u0301", false},  // a combining mark alone still draws
        {"\xff", false},
    };
    // The second member is the expected answer: true where nothing would be drawn.
    for (const auto& [name, nothing] : names)
        EXPECT_EQ(showsNothing(name), nothing) << name;
}

}  // namespace
}  // namespace pellucor
