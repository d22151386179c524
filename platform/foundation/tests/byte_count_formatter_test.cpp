/*
 * Checks byte counts turned into short text against a table of counts, styles and expected
 * strings, and one transfer rate.
 */
#include "platform/foundation/byte_count_formatter.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

TEST(ByteCountFormatter, ShowsThreeSignificantDigitsInTheLargestFittingUnit) {
    using Style = ByteCountFormatter::Style;
    // File style steps by 1000 and memory style by 1024. The unit is settled after rounding:
    // 999999 would round to 1000 KB, so it becomes 1 MB. In memory style 25269317632 / 1024^3 is
    // 23.53, cut to three digits as 23.5.
    const std::tuple<std::int64_t, Style, const char*> cases[] = {
        {0, Style::file, "Zero KB"},
        {-5, Style::file, "Zero KB"},
        {1, Style::file, "1 byte"},
        {999, Style::file, "999 bytes"},
        {1000, Style::file, "1 KB"},
        {1024, Style::file, "1.02 KB"},
        {999999, Style::file, "1 MB"},
        {1234567890, Style::file, "1.23 GB"},
        {12345678901, Style::file, "12.3 GB"},
        {123456789012, Style::file, "123 GB"},
        {INT64_MAX, Style::file, "9.22 EB"},
        {1023, Style::memory, "1,023 bytes"},
        {1024, Style::memory, "1 KB"},
        {1536, Style::memory, "1.5 KB"},
        {25269317632, Style::memory, "23.5 GB"},
    };
    for (const auto& [bytes, style, text] : cases)
        EXPECT_EQ(ByteCountFormatter::string(bytes, style), text) << bytes;
    EXPECT_EQ(ByteCountFormatter::rate(1500), "1.5 KB/s");
}

}  // namespace
}  // namespace pellucor::platform
