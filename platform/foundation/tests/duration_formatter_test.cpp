/*
 * Checks durations in seconds shown as a clock or as abbreviated units, in US English, including
 * values no clock could show.
 */
#include "platform/foundation/duration_formatter.h"

#include <gtest/gtest.h>

#include <limits>

namespace pellucor::platform {
namespace {

TEST(DurationFormatterTest, ClockFormPadsMinutesOnly) {
    EXPECT_EQ(DurationFormatter::clock(95 * 60, "en_US"), "1:35");
    EXPECT_EQ(DurationFormatter::clock(45 * 60, "en_US"), "0:45");
    EXPECT_EQ(DurationFormatter::clock(0, "en_US"), "0:00");
    // Leftover seconds are dropped and not rounded: 12:05:59 stays 12:05.
    EXPECT_EQ(DurationFormatter::clock(12 * 3600 + 5 * 60 + 59, "en_US"), "12:05");
}

TEST(DurationFormatterTest, AbbreviatedFormHidesZeroUnits) {
    EXPECT_EQ(DurationFormatter::abbreviated(95 * 60, "en_US"), "1 hr, 35 min");
    EXPECT_EQ(DurationFormatter::abbreviated(60 * 60, "en_US"), "1 hr");
    EXPECT_EQ(DurationFormatter::abbreviated(7 * 60, "en_US"), "7 min");
    // Zero units are hidden unless nothing else remains, so an empty duration still reads "0 min".
    EXPECT_EQ(DurationFormatter::abbreviated(0, "en_US"), "0 min");
}

TEST(DurationFormatterTest, OutlandishTimesStayBounded) {
    EXPECT_FALSE(DurationFormatter::clock(std::numeric_limits<double>::infinity(), "en_US").empty());
    // NaN counts as zero. For infinity and 1e300 the text is left open; the call just has to
    // return some.
    EXPECT_EQ(DurationFormatter::clock(std::numeric_limits<double>::quiet_NaN(), "en_US"), "0:00");
    EXPECT_FALSE(DurationFormatter::abbreviated(1e300, "en_US").empty());
}

}  // namespace
}  // namespace pellucor::platform
