// What the preferences storage does with files our reader refuses or values
// it keeps as read: nothing the user stored is lost, and the domain stays
// writable.

#include <gtest/gtest.h>

#include <filesystem>

#include "binary_list_builder.h"
#include "platform/foundation/files.h"
#include "platform/foundation/preferences_storage.h"
#include "temporary_folder.h"

using namespace pellucor::platform;
using pellucor::platform::testing::BinaryListBuilder;
using pellucor::platform::testing::TemporaryFolder;

namespace {

constexpr const char* domain = "app.ostermere.mosaq";

class PreferencesFileDamageTest : public ::testing::Test {
  protected:
    std::string file() const { return folder.path() + "/" + domain + ".plist"; }
    void store(const std::string& bytes) const { ASSERT_TRUE(writeFileAtomically(file(), bytes, 0600)); }
    PropertyDictionary onDisk() const {
        auto bytes = readFile(file(), PreferencesStorage::maxFileSize);
        if (!bytes) return {};
        return decodePropertyList(*bytes).value_or(PropertyDictionary{});
    }
    std::vector<std::string> setAside() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            auto name = entry.path().filename().string();
            if (name.find("(unreadable") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    TemporaryFolder folder;
};

// Text with a NUL can come from another writer; it is kept as read and
// written back as it was with every later change.
TEST_F(PreferencesFileDamageTest, TextWithNulInTheFileIsKeptAndTheDomainStaysWritable) {
    const std::string withNul("a\0b", 3);
    store(*encodePropertyList({{"kept", withNul}, {std::string("k\0ey", 4), 1}}));
    PreferencesStorage storage(folder.path());
    EXPECT_EQ(storage.copyAppValue("kept", domain), PropertyValue(withNul));
    ASSERT_TRUE(storage.setAppValue("other", 2, domain));
    PropertyDictionary expected = {{"kept", withNul}, {std::string("k\0ey", 4), 1}, {"other", 2}};
    ASSERT_TRUE(storage.flush());
    EXPECT_EQ(onDisk(), expected);
    // Still refused as a new value.
    EXPECT_FALSE(storage.setAppValue("new", withNul, domain));
    EXPECT_TRUE(setAside().empty());
}

TEST_F(PreferencesFileDamageTest, TextThatIsNotUtf8IsRefusedAndCostsNoOtherKey) {
    PreferencesStorage storage(folder.path());
    ASSERT_TRUE(storage.setAppValue("first", "one", domain));
    for (const char* bad : {"ab\xFF"
                            "cd",
                            "\xC0\xC0"}) {
        EXPECT_FALSE(storage.setAppValue("bad", bad, domain));
        EXPECT_FALSE(storage.setAppValue("list", PropertyArray{"fine", bad}, domain));
        EXPECT_FALSE(storage.setAppValue(bad, 1, domain));
    }
    ASSERT_TRUE(storage.setAppValue("second", "two", domain));
    ASSERT_TRUE(storage.flush());
    EXPECT_EQ(onDisk(), (PropertyDictionary{{"first", "one"}, {"second", "two"}}));
    EXPECT_EQ(storage.copyAppValue("bad", domain), std::nullopt);
}

// A file damaged past reading keeps its bytes beside the domain, rather than
// being rewritten with only the keys that could be read.
TEST_F(PreferencesFileDamageTest, DamagedFilesAreSetAsideWhole) {
    BinaryListBuilder fanOut;
    fanOut.add(fanOut.dictionary({1}, {2}));
    fanOut.add(BinaryListBuilder::ascii("k"));
    for (std::uint64_t level = 0; level < 8; ++level)
        fanOut.add(fanOut.array(std::vector<std::uint64_t>(15, 3 + level)));
    fanOut.add(BinaryListBuilder::ascii("leaf"));

    std::string damagedReference = *encodePropertyList({{"a", 1}, {"b", 2}, {"c", 3}});
    // The root's first value reference, moved onto the second value.
    damagedReference[8 + 1 + 3] = damagedReference[8 + 1 + 4];

    for (const std::string& bytes : {fanOut.build(), damagedReference}) {
        store(bytes);
        PreferencesStorage storage(folder.path());
        ASSERT_TRUE(storage.setAppValue("fresh", true, domain));
        ASSERT_TRUE(storage.flush());
        EXPECT_EQ(onDisk(), (PropertyDictionary{{"fresh", true}}));
        auto aside = setAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(folder.path() + "/" + aside[0], PreferencesStorage::maxFileSize).valueOr(""), bytes);
        std::filesystem::remove(folder.path() + "/" + aside[0]);
    }
}

}  // namespace
