/*
 * Compares sha256Hex with known digests in lower-case hex, and checks that it hashes the whole
 * length of its input.
 */
#include "platform/foundation/sha256.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

TEST(SHA256Test, KnownDigestsInLowerCaseHex) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_NE(sha256Hex(std::string("a\0b", 3)), sha256Hex("a"));  // bytes after a NUL count
}

}  // namespace
}  // namespace pellucor::platform
