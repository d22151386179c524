/*
 * Checks the binary property list reader against lists built by hand, lists made by the platform's
 * own encoder and one written by libplist. The handmade fixtures put object 0 on top, and small
 * helpers find the offset table through the trailer, so a finished list can be damaged in place
 * without being rebuilt. Valid lists are compared by value; damaged ones must be refused, and
 * where a case names its fault the error message must mention it.
 */
#include "platform/foundation/binary_property_list_reader.h"

#include <algorithm>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <functional>

#include "binary_list_builder.h"
#include "platform/foundation/property_list_limits.h"

using namespace pellucor::platform;
using pellucor::platform::testing::BinaryListBuilder;

namespace {

using B = BinaryListBuilder;

// Objects are numbered by their place in the vector, and references take one byte, the builder's
// default.
std::string withObjects(const std::vector<std::string>& objects) {
    BinaryListBuilder list;
    for (const auto& object : objects)
        list.add(object);
    return list.build();
}

// Positions in a built list, counted from its trailer.
std::size_t tableOffset(const std::string& bytes) {
    std::size_t table = 0;
    for (std::size_t i = bytes.size() - 8; i < bytes.size(); ++i)
        table = table << 8 | static_cast<std::uint8_t>(bytes[i]);
    return table;
}

// Entry 2 starts 8 bytes into the table. The factor 4 must match the offset width the builder
// writes; the list's length stays the same, so the trailer remains valid.
void setOffset(std::string& bytes, std::size_t index, std::uint64_t offset) {
    bytes.replace(tableOffset(bytes) + 4 * index, 4, B::bigEndian(offset, 4));
}

std::uint64_t offsetOf(const std::string& bytes, std::size_t index) {
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < 4; ++i)
        offset = offset << 8 | static_cast<std::uint8_t>(bytes[tableOffset(bytes) + 4 * index + i]);
    return offset;
}

const std::string key = B::ascii("k");
const std::string one = B::integer(1);

TEST(BinaryPropertyListReaderTest, ReadsSharedObjectsAndEveryScalarForm) {
    BinaryListBuilder list;
    // References are fixed before their targets exist, so the order of the calls below matters:
    // objects 1 to 4 are the keys, 5 to 8 their values in the same order, and 9 is the text the
    // array shares.
    list.add(list.dictionary({1, 2, 3, 4}, {5, 6, 7, 8}));
    for (const char* name : {"shared", "wide", "negative", "large"})
        list.add(B::ascii(name));
    list.add(list.array(std::vector<std::uint64_t>(1000, 9)));  // one text, referred to a thousand times
    // The count is in UTF-16 units, not bytes. The pair D83D DE00 is 0x10000 + (0x3D << 10) +
    // 0x200 = U+1F600, which is F0 9F 98 80 in UTF-8.
    list.add(B::marker(0x6, 2) + std::string("\xD8\x3D\xDE\x00", 4));
    list.add("\x13" + B::bigEndian(static_cast<std::uint64_t>(-5), 8));
    // A sixteen-byte integer whose high half is zero still fits in 64 bits; the case with a high
    // half of 1 is among the refused ones below.
    list.add("\x14" + B::bigEndian(0, 8) + B::bigEndian(0x8000000000000000, 8));
    list.add(B::ascii("same"));
    auto read = readBinaryPropertyList(list.build());
    ASSERT_TRUE(read) << read.error().message;
    const auto& values = *read->asDictionary();
    EXPECT_EQ(values.at("shared"), PropertyValue(PropertyArray(1000, "same")));
    EXPECT_EQ(values.at("wide"), PropertyValue("\xF0\x9F\x98\x80"));
    EXPECT_EQ(values.at("negative"), PropertyValue(-5));
    // Unsigned 64-bit values come back as the signed value of the same bits.
    EXPECT_EQ(values.at("large"), PropertyValue(std::numeric_limits<std::int64_t>::min()));
}

struct DamageCase {
    const char* name;
    // A fragment the error message must contain, so rewording the reader's messages can fail these
    // cases.
    const char* reason;
    std::function<std::string()> bytes;
};

TEST(BinaryPropertyListReaderTest, AnyStructuralFaultMakesTheWholeListUnreadable) {
    // Only encodes dictionary bodies; no object is added to it. Its reference size must equal that
    // of the builder in withObjects, or the references would be misread.
    BinaryListBuilder one8;
    auto dictionary = [&](std::vector<std::uint64_t> keys, std::vector<std::uint64_t> values) {
        return one8.dictionary(keys, values);
    };
    // Object 0 is the dictionary, 1 the key "k" and 2 the integer 1. The tweaks below rely on this
    // numbering and on there being three objects.
    auto valid = [&] { return withObjects({dictionary({1}, {2}), key, one}); };
    auto tweaked = [&](std::function<void(std::string&)> tweak) {
        // Copies the tweak, which is a parameter and would be gone by the time the case runs. The
        // copied list maker still refers to locals of this test, so the result must not outlive
        // it.
        return [=] {
            std::string bytes = valid();
            tweak(bytes);
            return bytes;
        };
    };
    // Counted from the end of the list, byte 26 is the offset size, 25 the reference size, 24 to
    // 17 the object count, 16 to 9 the top object and 8 to 1 the table's position. Each number is
    // big-endian, so 17 and 9 are the lowest bytes of theirs and 24 is the highest byte of the
    // count.
    auto trailerByte = [](std::string& bytes, std::size_t fromEnd, char value) {
        bytes[bytes.size() - fromEnd] = value;
    };
    const DamageCase cases[] = {
        {"a reference past the table", "points past",
         [&] {
             return withObjects({dictionary({1}, {7}), key});
         }},
        {"a key that is not text", "key is not text",
         [&] {
             return withObjects({dictionary({1}, {2}), one, B::ascii("v")});
         }},
        {"a key given twice", "key twice",
         [&] {
             // The two keys are separate objects with equal text, so the repetition shows only
             // when the texts are compared, not the references.
             return withObjects({dictionary({1, 2}, {3, 4}), key, key, one, B::integer(2)});
         }},
        {"an object of an unknown kind", "kind we do not read",
         [&] {
             return withObjects({dictionary({1}, {2}), key, "\x80\x01"});
         }},
        {"a null object", "kind we do not read",
         [&] {
             // The length is given explicitly because a plain "\0" literal would convert to an
             // empty string and add no byte at all.
             return withObjects({dictionary({1}, {2}), key, std::string(1, '\0')});
         }},
        {"a set", "kind we do not read",
         [&] {
             return withObjects({dictionary({1}, {2}), key, "\xC1\x01"});
         }},
        {"a real of two bytes", "kind we do not read",
         [&] {
             return withObjects({dictionary({1}, {2}), key, std::string("\x21\0\0", 3)});
         }},
        {"a count that runs past the objects", "runs into the offset table",
         [&] {
             // A5 announces five references but one byte follows. As the last object it is
             // followed directly by the offset table, which the other four would have to come
             // from.
             return withObjects({dictionary({1}, {2}), key, "\xA5\x01"});
         }},
        {"a text that runs past the objects", "runs into the offset table",
         [&] {
             return withObjects({dictionary({1}, {2}), key, "\x59v"});
         }},
        {"a length that is not an integer", "bad length",
         [&] {
             // The nibble F in 5F says that an integer object with the length comes next; 51 is a
             // text marker instead.
             return withObjects({dictionary({1}, {2}), key, "\x5F\x51v"});
         }},
        {"text that is not UTF-8", "not UTF-8",
         [&] {
             return withObjects({dictionary({1}, {2}), key, "\x52\xC0\xC0"});
         }},
        {"an unpaired surrogate", "unpaired surrogate",
         [&] {
             return withObjects({dictionary({1}, {2}), key, B::marker(0x6, 1) + "\xD8\x3D"});
         }},
        {"an integer past 64 bits", "past 64 bits",
         [&] {
             return withObjects({dictionary({1}, {2}), key, "\x14" + B::bigEndian(1, 8) + B::bigEndian(0, 8)});
         }},
        {"an array holding itself", "contains itself",
         [&] {
             // A1 is an array of one element, and its reference 2 is the array's own index.
             return withObjects({dictionary({1}, {2}), key, "\xA1\x02"});
         }},
        {"an object nobody refers to", "not referred to",
         [&] {
             // Object 3 repeats the integer, but the dictionary refers only to objects 1 and 2.
             return withObjects({dictionary({1}, {2}), key, one, one});
         }},
        {"another version", "version 00", tweaked([](std::string& bytes) { bytes[7] = '1'; })},
        {"offsets of no bytes", "size out of range", tweaked([&](std::string& bytes) { trailerByte(bytes, 26, 0); })},
        {"references of nine bytes", "size out of range",
         tweaked([&](std::string& bytes) { trailerByte(bytes, 25, 9); })},
        {"a top object past the count", "top object out of range",
         tweaked([&](std::string& bytes) { trailerByte(bytes, 9, 3); })},
        {"a count past the table", "does not end at the trailer",
         tweaked([&](std::string& bytes) { trailerByte(bytes, 17, 4); })},
        {"a huge count", "does not end at the trailer",
         tweaked([&](std::string& bytes) { trailerByte(bytes, 24, '\x7F'); })},
        {"a table that stops short of the trailer", "does not end at the trailer",
         tweaked([&](std::string& bytes) { bytes.insert(bytes.size() - 32, 1, '\0'); })},
        {"an offset into the table", "outside the object area",
         tweaked([](std::string& bytes) { setOffset(bytes, 2, tableOffset(bytes)); })},
        {"an offset into the header", "outside the object area",
         tweaked([](std::string& bytes) { setOffset(bytes, 2, 3); })},
        {"two entries naming one object", "overlap",
         tweaked([](std::string& bytes) { setOffset(bytes, 2, offsetOf(bytes, 1)); })},
        {"an object inside another", "overlap",
         [&] {
             // The text "\x10\x05" is also the integer 5, if an offset points into it.
             std::string bytes =
                 withObjects({dictionary({1, 3}, {2, 4}), key, B::ascii("\x10\x05"), B::ascii("j"), one});
             // Object 2 is stored as 52 10 05. One byte past its start skips the marker 52, so
             // entry 4 now begins at 10 05, which would read as the integer 5 on its own.
             setOffset(bytes, 4, offsetOf(bytes, 2) + 1);
             return bytes;
         }},
    };
    // The untouched list has to read first; otherwise a refusal of its tweaked copies would say
    // nothing about the tweak.
    ASSERT_TRUE(readBinaryPropertyList(valid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = readBinaryPropertyList(c.bytes());
        ASSERT_FALSE(read);
        // Refused for the fault the case plants, not for another.
        EXPECT_NE(read.error().message.find(c.reason), std::string::npos) << read.error().message;
    }
}

// Each level refers fifteen times to the one below: a few hundred bytes that
// would expand to billions of values.
TEST(BinaryPropertyListReaderTest, SharedReferencesCannotFanOutPastTheBudget) {
    BinaryListBuilder list;
    list.add(list.dictionary({1}, {2}));
    list.add(key);
    constexpr std::uint64_t levels = 8;
    // The arrays are objects 2 to 9, each pointing at the next index, and the last at the leaf,
    // object 10. Fully expanded that is 15 to the power of 8, or 2,562,890,625 leaves.
    for (std::uint64_t level = 0; level < levels; ++level)
        list.add(list.array(std::vector<std::uint64_t>(15, 2 + level + 1)));
    list.add(B::ascii("leaf"));
    std::string bytes = list.build();
    // Each array takes 25 bytes, ten for the marker with its long count and fifteen for
    // references. With header, other objects, table and trailer the list comes to 294 bytes, so
    // one more level would break this limit.
    ASSERT_LT(bytes.size(), 300u);
    auto read = readBinaryPropertyList(bytes);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("decodes to more than"), std::string::npos) << read.error().message;

    // Under the budget, sharing is fine: a floor's worth of references reads.
    BinaryListBuilder modest(2);
    modest.add(modest.dictionary({1}, {2}));
    modest.add(key);
    modest.add(modest.array(std::vector<std::uint64_t>(20000, 3)));
    modest.add(B::ascii("leaf"));
    EXPECT_TRUE(readBinaryPropertyList(modest.build()));
}

// Nesting counts containers from the root, also where a shared object is
// reached from deeper down than where it was first met.
TEST(BinaryPropertyListReaderTest, NestingIsBoundedAlongEveryPath) {
    // The dictionary is container 1 and the arrays are objects 2 up to the requested number, each
    // holding the next. For 3 containers, object 2 holds 3, and 3 holds the integer at 4. Two-byte
    // references leave room for indices past 255.
    auto chain = [](int containers) {
        BinaryListBuilder list(2);
        list.add(list.dictionary({1}, {2}));
        list.add(key);
        for (int level = 2; level < containers; ++level)
            list.add(list.array({static_cast<std::uint64_t>(level + 1)}));
        list.add(list.array({static_cast<std::uint64_t>(containers + 1)}));
        list.add(one);
        return list.build();
    };
    EXPECT_TRUE(readBinaryPropertyList(chain(PropertyListLimits::maximumNesting)));
    EXPECT_FALSE(readBinaryPropertyList(chain(PropertyListLimits::maximumNesting + 1)));

    // The top array lists the links of a chain from its end back to its
    // start, so every link is first met one level below the top.
    constexpr std::uint64_t links = 300;
    // The links are objects 3 to 302 and the integer is 303. The longest path is the dictionary,
    // the top array and 300 links, 302 containers in all, so the test needs a nesting limit below
    // that.
    BinaryListBuilder list(2);
    list.add(list.dictionary({1}, {2}));
    list.add(key);
    std::vector<std::uint64_t> backwards;
    for (std::uint64_t link = links; link-- > 0;)
        backwards.push_back(3 + link);
    list.add(list.array(backwards));
    for (std::uint64_t link = 0; link < links; ++link)
        list.add(list.array({3 + link + 1}));
    list.add(one);
    EXPECT_FALSE(readBinaryPropertyList(list.build()));
}

// A damaged settings file must not read as a smaller one: that would be
// written back without the keys it lost. With no object shared, a change of
// a count or a reference always leaves an object unreferred to, a key
// repeated or a reference out of range, so the only readable results are the
// seven keys with other values, or with one key's text changed.
TEST(BinaryPropertyListReaderTest, NoOneByteChangeReadsAsFewerKeys) {
    // The values all differ, those inside the array included, so an encoder finds no equal objects
    // to share. A new entry should keep it that way, since the reasoning above depends on it.
    const PropertyDictionary original = {
        {"alpha", 1},
        {"bravo", "text"},
        {"charlie", 2.5},
        {"delta", true},
        {"echo", Data{1, 2}},
        {"foxtrot", Date(100)},
        {"golf", PropertyArray{7, "x"}},
    };
    auto bytes = encodePropertyList(original);
    ASSERT_TRUE(bytes);
    int readable = 0, unreadable = 0;
    for (std::size_t at = 0; at < bytes->size(); ++at) {
        // Flips each bit of the byte alone, then all eight together. Every round starts from a
        // fresh copy, so changes never add up.
        for (int mask : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
            std::string damaged = *bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            auto read = decodePropertyList(damaged);
            if (!read) {
                ++unreadable;
                continue;
            }
            ++readable;
            SCOPED_TRACE(::testing::Message() << "byte " << at << " ^ " << mask);
            ASSERT_EQ(read->size(), original.size());
            auto kept = std::count_if(original.begin(), original.end(),
                                      [&](const auto& entry) { return read->count(entry.first) == 1; });
            // Damage inside a key's text can rename that one key, which leaves six of the seven
            // originals.
            EXPECT_GE(kept, 6);
            // Whatever reads is written back as read.
            auto again = encodePropertyList(*read);
            ASSERT_TRUE(again);
            EXPECT_EQ(decodePropertyList(*again), *read);
        }
    }
    // Both outcomes must occur, or the sweep would pass without having tested the checks inside
    // the loop or any refusal.
    EXPECT_GT(readable, 0);
    EXPECT_GT(unreadable, 0);
}

struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};

// Files written before this reader existed came from libplist.
TEST(BinaryPropertyListReaderTest, ReadsListsLibplistWrote) {
    // The root owns the whole tree: setting or appending an item hands the node to its container,
    // so the nodes below need no release of their own.
    std::unique_ptr<void, NodeDeleter> root(plist_new_dict());
    plist_dict_set_item(root.get(), "flag", plist_new_bool(1));
    // Passes the 64-bit pattern of -42 through an unsigned call; the reader must give back the
    // signed value of the same bits.
    plist_dict_set_item(root.get(), "negative", plist_new_uint(static_cast<std::uint64_t>(-42)));
    plist_dict_set_item(root.get(), "text", plist_new_string("h\xC3\xA9llo"));
    plist_dict_set_item(root.get(), "same", plist_new_string("h\xC3\xA9llo"));
    plist_dict_set_item(root.get(), "real", plist_new_real(0.25));
    plist_dict_set_item(root.get(), "data", plist_new_data("\0\1", 2));
    plist_t list = plist_new_array();
    // Twenty elements exceed the 14 that fit in a marker's low nibble, so the list needs the long
    // form of the count.
    for (int i = 0; i < 20; ++i)
        plist_array_append_item(list, plist_new_uint(static_cast<std::uint64_t>(i)));
    plist_dict_set_item(root.get(), "list", list);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    // Checked before the copy, because a string cannot be built from a null pointer. The buffer is
    // libplist's to release, so its bytes are copied first.
    ASSERT_NE(bytes, nullptr);
    std::string encoded(bytes, length);
    plist_to_bin_free(bytes);

    auto read = readBinaryPropertyList(encoded);
    ASSERT_TRUE(read) << read.error().message;
    PropertyArray numbers(20);
    for (int i = 0; i < 20; ++i)
        numbers[i] = i;
    PropertyDictionary expected;
    expected["flag"] = true;
    expected["negative"] = -42;
    expected["text"] = "h\xC3\xA9llo";
    expected["same"] = "h\xC3\xA9llo";
    expected["real"] = 0.25;
    expected["data"] = Data{0, 1};
    expected["list"] = numbers;
    EXPECT_EQ(*read, PropertyValue(expected));
}

}  // namespace
