/*
 * Checks that Result holds either a value or an error of a chosen type, and that the void form
 * holds success or an error.
 */
#include "platform/foundation/result.h"

#include <gtest/gtest.h>

#include <string>

namespace pellucor::platform {
namespace {

enum class ParseError { empty, notANumber };

Result<int, ParseError> parse(const std::string& s) {
    if (s.empty()) return fail(ParseError::empty);
    // std::stoi throws both for text without a leading number and for a number beyond int; either
    // becomes notANumber.
    try {
        return std::stoi(s);
    } catch (...) {
        return fail(ParseError::notANumber);
    }
}

TEST(Result, CarriesAValueOrATypedError) {
    auto good = parse("42");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 42);
    auto bad = parse("x");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), ParseError::notANumber);
    EXPECT_EQ(bad.valueOr(7), 7);
    EXPECT_EQ(parse("").error(), ParseError::empty);

    // With no value to give, default construction stands for success.
    Result<void, std::string> done;
    EXPECT_TRUE(done.ok());
    Result<void, std::string> refused = fail(std::string("locked"));
    EXPECT_EQ(refused.error(), "locked");
}

}  // namespace
}  // namespace pellucor::platform
