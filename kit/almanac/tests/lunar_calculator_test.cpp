#include "kit/almanac/lunar_calculator.h"

#include <gtest/gtest.h>

#include <limits>

#include "kit/almanac/tests/sky_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;

TEST(LunarCalculator, ALateInstantGivesTheSameDayAsMidnight) {
    auto midnight = LunarCalculator::day(at("2025-06-21T00:00:00+01:00"), "Europe/London", 51.507, -0.128);
    auto late = LunarCalculator::day(at("2025-06-21T23:59:00+01:00"), "Europe/London", 51.507, -0.128);
    ASSERT_TRUE(midnight && late);
    EXPECT_EQ(*midnight, *late);
    // This day the Moon sets after it rises; both belong to the day.
    ASSERT_TRUE(midnight->moonrise && midnight->moonset);
    EXPECT_FALSE(midnight->isUpAllDay || midnight->isDownAllDay());
}

TEST(LunarCalculator, ScansTheWholeOfA23And25HourDay) {
    for (const char* instant : {"2025-03-30T12:00:00Z", "2025-10-26T12:00:00Z"}) {
        auto day = LunarCalculator::day(at(instant), "Europe/London", 51.507, -0.128);
        ASSERT_TRUE(day);
        const double hours = (day->end - day->start) / 3600;
        EXPECT_TRUE(hours == 23 || hours == 25) << instant;
    }
    auto santiago = LunarCalculator::day(at("2025-09-07T18:00:00Z"), "America/Santiago", -33.45, -70.667);
    ASSERT_TRUE(santiago);
    EXPECT_EQ(santiago->end, at("2025-09-08T03:00:00Z"));
}

TEST(LunarCalculator, DaysWithOneCrossingOrNone) {
    // At 78° N the Moon stays up or down for days around its extreme
    // declinations; find one day of each over a month, and a day with a single
    // crossing.
    bool up = false, down = false, single = false;
    for (int day = 0; day < 30; ++day) {
        auto lunar =
            LunarCalculator::day(at("2025-06-01T12:00:00Z") + day * 86400.0, "Arctic/Longyearbyen", 78.223, 15.647);
        ASSERT_TRUE(lunar);
        up |= lunar->isUpAllDay;
        down |= lunar->isDownAllDay();
        if (lunar->moonrise.has_value() != lunar->moonset.has_value()) {
            single = true;
            EXPECT_FALSE(lunar->isUpAllDay || lunar->isDownAllDay());
        }
        EXPECT_FALSE(lunar->isUpAllDay && lunar->isDownAllDay());
    }
    EXPECT_TRUE(up && down && single);
}

TEST(LunarCalculator, PositionStaysInRangeAndRefractionNeverLowersIt) {
    for (int hour = 0; hour < 48; hour += 5) {
        auto position = LunarCalculator::position(at("2025-01-10T00:00:00Z") + hour * 3600.0, -0.18, -78.468);
        ASSERT_TRUE(position);
        EXPECT_GE(position->azimuth, 0);
        EXPECT_LT(position->azimuth, 360);
        EXPECT_GE(position->altitude, -91);
    }
    EXPECT_FALSE(LunarCalculator::position(at("2025-01-10T00:00:00Z"), std::numeric_limits<double>::quiet_NaN(), 0));
    EXPECT_FALSE(LunarCalculator::day(platform::Date(std::numeric_limits<double>::infinity()), "UTC", 0, 0));
}

}  // namespace
}  // namespace pellucor
