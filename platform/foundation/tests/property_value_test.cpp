/*
 * Checks how a PropertyValue reads as the types settings ask for, and how whole dictionaries pass
 * through encodePropertyList and decodePropertyList. The reading tests expect an empty optional
 * wherever a value has no exact counterpart in the asked type. The codec tests take a dictionary
 * to bytes and back, then feed the decoder XML, plain text and cut or altered bytes. isStorable is
 * tried on keys and on values separately, so that a refusal can be laid to one of them.
 */
#include "platform/foundation/property_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellucor::platform;

namespace {

// One value with the answer each of the three readers must give; std::nullopt means that the
// reader must decline it.
struct ReadCase {
    const char* name;
    PropertyValue value;
    std::optional<bool> boolean;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
};

TEST(PropertyValueTest, ReadRulesForSettings) {
    // As booleans the rows accept 1, 0 and 1.0 but decline 2, -1 and 7.0. As integers they accept
    // whole reals that fit: 7.0 gives 7, 0.5 gives nothing, and 2^63 is one more than std::int64_t
    // can hold. Text is not parsed, so "1" answers none of the readers.
    const ReadCase cases[] = {
        {"true", PropertyValue(true), true, std::nullopt, 1.0},
        {"false", PropertyValue(false), false, std::nullopt, 0.0},
        {"integer 1", PropertyValue(1), true, 1, 1.0},
        {"integer 0", PropertyValue(0), false, 0, 0.0},
        {"integer 2", PropertyValue(2), std::nullopt, 2, 2.0},
        {"integer -1", PropertyValue(-1), std::nullopt, -1, -1.0},
        {"real 1.0", PropertyValue(1.0), true, 1, 1.0},
        {"real 0.5", PropertyValue(0.5), std::nullopt, std::nullopt, 0.5},
        {"real 7.0", PropertyValue(7.0), std::nullopt, 7, 7.0},
        {"real 2^63", PropertyValue(9223372036854775808.0), std::nullopt, std::nullopt, 9223372036854775808.0},
        {"text 1", PropertyValue("1"), std::nullopt, std::nullopt, std::nullopt},
        {"data", PropertyValue(Data{1}), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.readBoolean(), c.boolean);
        EXPECT_EQ(c.value.readInteger(), c.integer);
        EXPECT_EQ(c.value.readNumber(), c.number);
    }
    // Kept out of the table because NaN is unequal to itself: an expected number of NaN would fail
    // the comparison even when the reader returned it.
    PropertyValue notANumber(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(notANumber.readBoolean(), std::nullopt);
    EXPECT_EQ(notANumber.readInteger(), std::nullopt);
}

TEST(PropertyValueTest, StringArraysOnlyWhenEveryElementIsText) {
    EXPECT_EQ(PropertyValue(PropertyArray{"a", "b"}).readStrings(), (std::vector<std::string>{"a", "b"}));
    // An empty array has no element that is not text, so it gives an empty list; std::nullopt
    // stays reserved for a value of the wrong shape.
    EXPECT_EQ(PropertyValue(PropertyArray{}).readStrings(), std::vector<std::string>{});
    // A single integer voids the whole answer; it is neither skipped nor turned into text.
    EXPECT_EQ(PropertyValue(PropertyArray{"a", 1}).readStrings(), std::nullopt);
    EXPECT_EQ(PropertyValue("a").readStrings(), std::nullopt);
}

TEST(PropertyValueTest, EveryKindSurvivesTheFileFormat) {
    // The entries sit at the edges of each kind: both ends of the 64-bit range, a real without an
    // exact binary form, text of several bytes per character, data holding a zero byte and braces,
    // a negative fractional date and empty or nested containers.
    PropertyDictionary values = {
        {"bool", true},
        {"negative", std::int64_t{-42}},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"smallest", std::numeric_limits<std::int64_t>::min()},
        {"real", 0.1},
        {"text", "h\xC3\xA9llo \xE2\x80\x99"},
        {"empty text", ""},
        {"data", Data{'{', '}', 0, 255}},
        {"date", Date(-0.5)},
        {"array", PropertyArray{1, "two", PropertyArray{}}},
        {"dictionary", PropertyDictionary{{"inner", PropertyDictionary{{"x", 1.5}}}}},
    };
    auto bytes = encodePropertyList(values);
    ASSERT_TRUE(bytes);
    auto decoded = decodePropertyList(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, values);
    // Data read back is data, not the text of the same bytes.
    EXPECT_EQ(decoded->at("data").asString(), nullptr);
    ASSERT_NE(decoded->at("data").asData(), nullptr);
}

TEST(PropertyValueTest, NewValuesOtherReadersWouldMisreadAreRefused) {
    PropertyValue deep = 1;
    // Each round wraps the previous value in one more array, leaving the integer 300 arrays deep.
    for (int level = 0; level < 300; ++level)
        deep = PropertyArray{deep};
    // The explicit length 3 keeps the bytes after the NUL, where a plain literal would stop. The
    // literal after \xFF is split because "cd" are hex digits too and would be taken into the
    // escape. "\xE2\x82" is a three-byte character without its last byte.
    const std::pair<const char*, PropertyValue> refused[] = {
        {"text with NUL", std::string("a\0b", 3)},
        {"text not UTF-8",
         "ab\xFF"
         "cd"},
        {"overlong UTF-8", "\xC0\xC0"},
        {"cut UTF-8", PropertyArray{"ok", "\xE2\x82"}},
        // A key cut at its NUL would land on another key.
        {"key with NUL", PropertyDictionary{{std::string("a\0b", 3), 1}}},
        {"key not UTF-8", PropertyDictionary{{"\xFF", 1}}},
        {"far date", Date(1e12)},
        {"far date inside", PropertyArray{Date(-1e12)}},
        {"nesting past the reader's", deep},
    };
    for (const auto& [name, value] : refused) {
        SCOPED_TRACE(name);
        // The key is plain, so only the value can cause the refusal; the two checks after the loop
        // turn this round with a plain value.
        EXPECT_FALSE(isStorable("key", value));
    }
    EXPECT_FALSE(isStorable(std::string("a\0b", 3), 1));
    EXPECT_FALSE(isStorable("\xC0\xC0", 1));
    // The counterpart of the refusals: two-byte and four-byte characters, nesting and a negative
    // date must still pass, or the check would be too strict.
    EXPECT_TRUE(isStorable("key", PropertyDictionary{{"h\xC3\xA9", PropertyArray{"\xF0\x9F\x98\x80", Date(-0.5)}}}));
}

TEST(PropertyValueTest, OnlyPropertyListDictionariesDecode) {
    EXPECT_EQ(decodePropertyList(""), std::nullopt);
    EXPECT_EQ(decodePropertyList("not a property list"), std::nullopt);
    // The right signature alone must not be enough when rubbish follows it.
    EXPECT_EQ(decodePropertyList("bplist00\x01\x02garbage"), std::nullopt);
    // Well formed, but its root is an array, and the decoder can only return a dictionary.
    const char* xmlArray =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><true/></array></plist>";
    EXPECT_EQ(decodePropertyList(xmlArray), std::nullopt);
    const char* xmlDictionary =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>a</key><integer>3</integer>"
        "</dict></plist>";
    EXPECT_EQ(decodePropertyList(xmlDictionary), (PropertyDictionary{{"a", 3}}));
}

TEST(PropertyValueTest, DamagedBinaryListsNeverReadPastTheirBytes) {
    auto bytes = encodePropertyList({{"list", PropertyArray{1, "two", Data{3}, Date(4)}}, {"n", 2.5}});
    ASSERT_TRUE(bytes);
    // Tries each proper prefix, the empty one included, and stops one byte short of the whole
    // list, which would decode.
    for (size_t length = 0; length < bytes->size(); ++length) {
        EXPECT_EQ(decodePropertyList(bytes->substr(0, length)), std::nullopt) << length;
    }
    // Starting at 8 leaves the "bplist00" signature intact, so that the decoder goes on into the
    // damaged part instead of turning the input away at once. The masks flip the lowest bit, the
    // low four bits, the highest bit and the whole byte. The result is not compared, since some
    // flips only change a stored value and still leave a valid list.
    for (size_t at = 8; at < bytes->size(); ++at) {
        for (unsigned char flip : {0x01, 0x0F, 0x80, 0xFF}) {
            // A fresh copy each time keeps the damage to one byte per attempt.
            std::string damaged = *bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            (void)decodePropertyList(damaged);  // any answer but a crash
        }
    }
}

}  // namespace
