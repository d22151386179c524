/*
 * Runs a table of byte strings through the Base64 encoder and back, and expects malformed text to
 * decode to nothing.
 */
#include "platform/foundation/base64.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

TEST(Base64, EncodesWithPaddingAndReadsBack) {
    const std::pair<std::string, std::string> table[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\xfe", 3), "AP/+"}};
    for (const auto& [bytes, text] : table) {
        EXPECT_EQ(base64Encoded(bytes), text);
        EXPECT_EQ(base64Decoded(text), bytes) << text;
    }
}

// Covers missing or misplaced padding, text after padding, a line break and the URL-safe '-'.
TEST(Base64, RefusesAnythingButPaddedStandardText) {
    for (const char* text : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "=Zm9"})
        EXPECT_EQ(base64Decoded(text), std::nullopt) << text;
}

}  // namespace
}  // namespace pellucor::platform
