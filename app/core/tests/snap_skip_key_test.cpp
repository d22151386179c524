/*
 * Checks that a skip key answers to its own modifier bit alone and that its raw values keep their
 * order and exact spelling.
 */
#include "app/core/snap_skip_key.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

TEST(SnapSkipKey, MatchesOnlyItsOwnModifierFlag) {
    constexpr std::uint64_t shift = 1ull << 17, control = 1ull << 18, option = 1ull << 19, command = 1ull << 20;
    const std::uint64_t all = shift | control | option | command;
    const std::pair<SnapSkipKey, std::uint64_t> cases[] = {
        {SnapSkipKey::command, command},
        {SnapSkipKey::option, option},
        {SnapSkipKey::control, control},
        {SnapSkipKey::shift, shift},
    };
    for (const auto& [key, flag] : cases) {
        // An unrelated bit 8 must not disturb the match. For option, bits 19 and 8 together match,
        // while shift, control and command without bit 19 do not.
        EXPECT_TRUE(key.matches(flag | (1ull << 8))) << key.rawValue();
        EXPECT_FALSE(key.matches(all & ~flag)) << key.rawValue();
    }
    // With none chosen, even the four modifiers held together skip nothing.
    EXPECT_FALSE(SnapSkipKey(SnapSkipKey::none).matches(all));
}

TEST(SnapSkipKey, RawValuesInOfferedOrder) {
    std::vector<std::string_view> raw;
    for (SnapSkipKey key : SnapSkipKey::allCases())
        raw.push_back(key.rawValue());
    EXPECT_EQ(raw, (std::vector<std::string_view>{"none", "command", "option", "control", "shift"}));
    EXPECT_EQ(SnapSkipKey::fromRawValue("Shift"), std::nullopt);
    EXPECT_EQ(SnapSkipKey::fromRawValue("shift"), SnapSkipKey(SnapSkipKey::shift));
}

}  // namespace
}  // namespace pellucor
