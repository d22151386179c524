#include "layout/unicode_text.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

const std::string kComposed = "Caf\u00e9";     // é as one code point
const std::string kDecomposed = "Cafe\u0301";  // e + combining acute

TEST(UnicodeText, CanonicallyEquivalentTextsAreEqualAndHashAlike) {
    EXPECT_NE(kComposed, kDecomposed);
    EXPECT_TRUE(canonicallyEqual(kComposed, kDecomposed));
    EXPECT_EQ(canonicalHash(kComposed), canonicalHash(kDecomposed));
    EXPECT_EQ(nfc(kDecomposed), kComposed);
    EXPECT_FALSE(canonicallyEqual("Cafe", "cafe"));
    EXPECT_FALSE(canonicallyEqual(kComposed, "Cafe"));
}

TEST(UnicodeText, IllFormedBytesAreKeptAndStayDistinct) {
    const std::string a = "ab\xff", b = "ab\xfe";
    EXPECT_EQ(nfc(a), a);
    EXPECT_FALSE(canonicallyEqual(a, b));
    EXPECT_EQ(unicodeLowercased("AB\xff"), "AB\xff");
}

TEST(UnicodeText, LowerCasingCoversMoreThanAscii) {
    EXPECT_EQ(unicodeLowercased("6X4"), "6x4");
    EXPECT_EQ(unicodeLowercased("\u00c9T\u00c9 \u0394"), "\u00e9t\u00e9 \u03b4");
}

}  // namespace
}  // namespace pellucor
