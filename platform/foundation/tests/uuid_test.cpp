/*
 * Checks the text form of UUIDs: random ones are inspected character by character, fixed strings
 * are parsed and written back.
 */
#include "platform/foundation/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace pellucor::platform {
namespace {

TEST(UUIDTest, RandomIdentifiersAreVersion4UpperCaseAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string text = UUID::random().uuidString();
        // Asserted, as the indexing below needs the full length.
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        // Index 19 (8+1+4+1+4+1) opens the fourth group; its top two bits are 10 for the standard
        // variant, hence 8, 9, A or B.
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDTest, ParsesEitherCaseAndWritesUpperCase) {
    const auto lower = UUID::fromString("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    const auto upper = UUID::fromString("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(lower->uuidString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(lower->bytes()[0], 0x0A);
    EXPECT_EQ(UUID().uuidString(), "00000000-0000-0000-0000-000000000000");
    // The last string has its first hyphen one place early yet still 36 characters, so checking
    // the length alone would let it through.
    for (const char* bad : {"", "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4",
                            "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G",
                            "0A1B2C3D-4E5F-4A6B-8C7D+9E0F1A2B3C4D", "0A1B2C3-D4E5F-4A6B-8C7D-9E0F1A2B3C4D"}) {
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
    }
}

}  // namespace
}  // namespace pellucor::platform
