/*
 * Builds property values that sit on the size limits of the binary property list format, writes
 * them, and checks the bytes in two ways. One test reads them back with the project's own reader
 * and compares the whole value; another hands them to libplist, so an error shared by writer and
 * reader would still show. Both draw on the same set of boundary values, and the first adds values
 * that are awkward but still have to survive. The last test covers refusal: a single bad string,
 * key or too deep value must make the write return an error.
 */
#include "platform/foundation/binary_property_list_writer.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/binary_property_list_reader.h"
#include "platform/foundation/property_list_limits.h"

using namespace pellucor::platform;

namespace {

// Wraps the number 1 in that many arrays, from the inside out: nested(0) is 1 and nested(2) is
// [[1]].
PropertyValue nested(int containers) {
    PropertyValue value = 1;
    for (int level = 0; level < containers; ++level)
        value = PropertyArray{value};
    return value;
}

// Each size boundary of the format: integer widths, lengths past the
// marker's nibble, references and offsets past one byte.
PropertyDictionary valuesAtTheFormatsBoundaries() {
    const std::int64_t widths[] = {0,
                                   255,
                                   256,
                                   65535,
                                   65536,
                                   4294967295,
                                   4294967296,
                                   -1,
                                   std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
    PropertyArray integers(std::begin(widths), std::end(widths));
    // 300 different integers take the object count past 256, so a reference to an object no longer
    // fits one byte.
    PropertyArray many(300);
    for (int i = 0; i < 300; ++i)
        many[i] = i;
    PropertyDictionary values;
    values["integers"] = integers;
    // A count up to 14 fits the marker's low four bits; 15 there means that the count follows as
    // an integer, so these two arrays lie on either side of the change.
    values["fourteen"] = PropertyArray(14, "x");
    values["fifteen"] = PropertyArray(15, "x");
    values["long text"] = std::string(70000, 'a');
    // Characters of two, four and three UTF-8 bytes. The format stores such text as UTF-16, where
    // the four-byte one takes a surrogate pair, so its length in units differs from both its bytes
    // and its characters.
    values["wide text"] = "\xC3\xA9\xF0\x9F\x98\x80 \xE2\x80\x99";
    values["data"] = Data(300, 7);
    values["many"] = many;
    values["real"] = -0.1;
    values["infinite"] = std::numeric_limits<double>::infinity();
    values["flags"] = PropertyArray{true, false};
    values["empty"] = PropertyDictionary{};
    return values;
}

TEST(BinaryPropertyListWriterTest, WritesBackExactlyWhatTheReaderReads) {
    PropertyDictionary values = valuesAtTheFormatsBoundaries();
    // Read from files, kept as they were even though a caller may not set them.
    values["nul text"] = std::string("a\0b", 3);
    values[std::string("nul\0key", 7)] = 1;
    values["far dates"] = PropertyArray{Date(1e12), Date(-1e12), Date(-0.5)};
    // The dictionary around it is a level too, so this reaches maximumNesting exactly. The same
    // place with one more array is refused in OneUnwritableValueFailsTheWhole.
    values["deepest"] = nested(PropertyListLimits::maximumNesting - 1);
    auto bytes = writeBinaryPropertyList(values);
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto read = readBinaryPropertyList(*bytes);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, PropertyValue(values));
}

struct PlistNodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};

// Another reader of the format agrees on what we wrote (libplist reads
// dates wrongly, so there are none here).
TEST(BinaryPropertyListWriterTest, AnotherReaderAgrees) {
    auto bytes = writeBinaryPropertyList(valuesAtTheFormatsBoundaries());
    ASSERT_TRUE(bytes);
    plist_t parsed = nullptr;
    plist_from_bin(bytes->data(), static_cast<std::uint32_t>(bytes->size()), &parsed);
    // Takes ownership before the assertion below, which returns from the test when it fails. A
    // null pointer is never passed to the deleter.
    std::unique_ptr<void, PlistNodeDeleter> root(parsed);
    ASSERT_NE(parsed, nullptr);
    auto text = [&](const char* key) {
        std::uint64_t length = 0;
        const char* value = plist_get_string_ptr(plist_dict_get_item(parsed, key), &length);
        return std::string(value, length);
    };
    EXPECT_EQ(text("wide text"), "\xC3\xA9\xF0\x9F\x98\x80 \xE2\x80\x99");
    EXPECT_EQ(text("long text").size(), 70000u);
    plist_t integers = plist_dict_get_item(parsed, "integers");
    ASSERT_EQ(plist_array_get_size(integers), 10u);
    // Items 8 and 9 are the minimum and maximum of the widths table. They are read as unsigned, so
    // the minimum is compared by its bit pattern, 2^63.
    std::uint64_t largest = 0, smallest = 0;
    plist_get_uint_val(plist_array_get_item(integers, 9), &largest);
    plist_get_uint_val(plist_array_get_item(integers, 8), &smallest);
    EXPECT_EQ(largest, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(smallest, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(parsed, "many")), 300u);
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(parsed, "fifteen")), 15u);
}

// One value it cannot write fails the whole write, wherever it sits; it
// never leaves the value, or its neighbours, out of the file.
TEST(BinaryPropertyListWriterTest, OneUnwritableValueFailsTheWhole) {
    // The strings are malformed UTF-8 in different ways: a byte that never occurs, a lead byte
    // that never occurs, a surrogate, and a sequence cut short inside an array. The first literal
    // is split because "\xFFcd" would be read as one long hex escape.
    const PropertyValue unwritable[] = {
        PropertyValue("ab\xFF"
                      "cd"),
        PropertyValue("\xC0\xC0"),
        PropertyValue("\xED\xA0\x80"),  // a surrogate in UTF-8
        PropertyValue(PropertyArray{"fine", "\xE2\x82"}),
        PropertyValue(PropertyDictionary{{"\xFF", 1}}),
        nested(PropertyListLimits::maximumNesting),
    };
    for (const auto& value : unwritable) {
        // The bad value stands between two good ones in key order, so a writer that merely skipped
        // it would still have something to write and would be caught here.
        PropertyDictionary values = {{"before", 1}, {"middle", value}, {"zafter", 2}};
        EXPECT_FALSE(writeBinaryPropertyList(values));
    }
    EXPECT_FALSE(writeBinaryPropertyList(PropertyDictionary{{"\xC0\xC0", 1}, {"other", 2}}));
}

}  // namespace
