/*
 * Checks how version texts are parsed, written back and ordered, and how the update policy builds
 * on that order. Most tests walk a table of rows and print the row's text on failure, so a new
 * case is usually one more line. The ordering and policy tests get their versions through `v`,
 * which relies on the parsing checked first.
 */
#include <gtest/gtest.h>

#include "kit/lifecycle/app_version.h"
#include "kit/lifecycle/update_policy.h"

namespace pellucor {
namespace {

// Reports a text that fails to parse but lets the test go on with an empty version.
AppVersion v(std::string_view text) {
    auto parsed = AppVersion::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(AppVersion{});
}

// `written` is the normal form: white space, a leading v or plus and leading zeros are gone. The
// label starts after the first hyphen, so "1.2-rc-1" keeps "rc-1", and an empty label counts as
// none.
TEST(AppVersionTest, ParsesReleaseNumbersAndLabel) {
    struct Case {
        std::string_view text;
        std::vector<std::int64_t> numbers;
        std::optional<std::string> label;
        std::string_view written;
    };
    for (const Case& c : std::vector<Case>{
             {"  v2.1 \n", {2, 1}, std::nullopt, "2.1"},
             {"V3", {3}, std::nullopt, "3"},
             {"V01.2", {1, 2}, std::nullopt, "1.2"},
             {"1.2.0-beta", {1, 2, 0}, "beta", "1.2.0-beta"},
             {"1.2-rc-1", {1, 2}, "rc-1", "1.2-rc-1"},
             {"1.2-", {1, 2}, std::nullopt, "1.2"},
             {"+1.2", {1, 2}, std::nullopt, "1.2"},
             {"9223372036854775807", {INT64_MAX}, std::nullopt, "9223372036854775807"},
             // Unicode white space and new lines, as every other trim.
             {"\u00A0 1.2 \u3000", {1, 2}, std::nullopt, "1.2"},
             {"\u2028v1.2\u0085\u202F", {1, 2}, std::nullopt, "1.2"},
         }) {
        auto parsed = AppVersion::parse(c.text);
        // Stops here, as the lines below dereference the result.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->numbers, c.numbers) << c.text;
        EXPECT_EQ(parsed->prerelease, c.label) << c.text;
        EXPECT_EQ(parsed->text(), c.written) << c.text;
    }
}

// 9223372036854775808 is one above the largest 64-bit signed value. The control character U+001F,
// unlike the spaces above, is not trimmed.
TEST(AppVersionTest, RejectsWhatIsNotAVersion) {
    for (std::string_view text : {"", "   ", "v", "-1.2", "1..2", "1.2.", ".1.2", "1.x", "1. 2", "1.2b", "1.-2", "1.+",
                                  "++1", "9223372036854775808", "1.99999999999999999999", "\u001F1.2", "\u00A0"})
        EXPECT_FALSE(AppVersion::parse(text)) << text;
}

// A label sorts before its release. Numeric label parts compare by value, so 2 comes before 10,
// even with more digits than 64 bits hold; "Beta" precedes "beta" because case counts.
TEST(AppVersionTest, OrdersReleasesAndLabels) {
    // Each row: the first strictly before the second.
    for (auto [earlier, later] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"1.1.9", "1.2-beta"},
             {"1.2-beta", "1.2"},
             {"1.2-beta.2", "1.2-beta.10"},
             {"1.2-alpha", "1.2-beta"},
             {"1.2-Beta", "1.2-beta"},
             {"1.2-beta", "1.2-beta.1"},
             {"1.9", "1.10"},
             {"1.2", "1.2.0.1"},
             {"1.2-beta.99999999999999999998", "1.2-beta.99999999999999999999"},
         }) {
        auto a = v(earlier), b = v(later);
        EXPECT_TRUE(a < b) << earlier << " < " << later;
        EXPECT_TRUE(b > a) << later << " > " << earlier;
        EXPECT_TRUE(a <= b && !(a >= b) && a != b) << earlier << " vs " << later;
    }
}

// Missing numbers count as zero and leading zeros in a numeric label part do not matter, for `==`
// as well as for the ordering.
TEST(AppVersionTest, EqualExactlyWhenNeitherIsLess) {
    for (auto [x, y] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"1.2", "1.2.0"},
             {"1.2.0.0", "v1.2"},
             {"1.2-beta.02", "1.2-beta.2"},
             {"1.2.0-rc", "1.2-rc"},
         }) {
        auto a = v(x), b = v(y);
        EXPECT_TRUE(a == b) << x << " == " << y;
        EXPECT_FALSE(a < b || b < a) << x << " vs " << y;
        EXPECT_TRUE(a <= b && a >= b) << x << " vs " << y;
    }
}

TEST(UpdatePolicyTest, KeepsUpdatesNewerAndWithinTheMajorVersion) {
    EXPECT_EQ(UpdatePolicy::majorVersion(v("0.9")), 0);
    // A version without numbers has major 0.
    EXPECT_EQ(UpdatePolicy::majorVersion(AppVersion{}), 0);
    EXPECT_EQ(UpdatePolicy::majorVersion(v("12.1")), 12);

    EXPECT_TRUE(UpdatePolicy::isNewer("1.10", "1.9"));
    EXPECT_FALSE(UpdatePolicy::isNewer("1.9", "1.9.0"));
    // If either text cannot be parsed, the answer is no.
    EXPECT_FALSE(UpdatePolicy::isNewer("2.0", "not a version"));
    EXPECT_FALSE(UpdatePolicy::isNewer("", "1.0"));

    // Needs both the same major number and a newer version: 2.0 fails the first, the older 1.9 and
    // the equal "beta.2" the second.
    EXPECT_FALSE(UpdatePolicy::isSameMajorUpdate("1.9", "2.0"));
    EXPECT_TRUE(UpdatePolicy::isSameMajorUpdate("1.9", "1.10"));
    EXPECT_FALSE(UpdatePolicy::isSameMajorUpdate("1.10", "1.9"));
    EXPECT_FALSE(UpdatePolicy::isSameMajorUpdate("1.2-beta.02", "1.2-beta.2"));
    EXPECT_FALSE(UpdatePolicy::isSameMajorUpdate("1.9", "1.x"));
}

}  // namespace
}  // namespace pellucor
