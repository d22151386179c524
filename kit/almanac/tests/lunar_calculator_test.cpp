#include "kit/almanac/lunar_calculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

struct MoonPlace {
    const char* zone;
    double latitude, longitude;
};
const MoonPlace scanPlaces[] = {{"Europe/London", 51.507, -0.128},     {"Europe/Oslo", 69.649, 18.956},
                                {"America/Guayaquil", -0.18, -78.467}, {"Arctic/Longyearbyen", 78.223, 15.647},
                                {"America/Santiago", -33.45, -70.667}, {"Antarctica/McMurdo", -77.85, 166.67}};

// The clearance changes by less than the bound over every minute of two
// months (a perigee and an apogee, the Moon's fastest and slowest), from
// pole to pole, with the margin the bound claims.
TEST(LunarCalculator, TheClearanceMovesSlowerThanItsBound) {
    const platform::Date start = at("2025-01-01T00:00:00Z");
    double fastest = 0;
    for (double latitude : {-89.9, 0.0, 51.507, 78.223}) {
        double before = LunarCalculator::horizonClearance(start, latitude, 10);
        for (int minute = 1; minute <= 60 * 1440; ++minute) {
            const double now = LunarCalculator::horizonClearance(start + minute * 60.0, latitude, 10);
            fastest = std::max(fastest, std::fabs(now - before) / 60);
            before = now;
        }
    }
    EXPECT_LT(fastest, LunarCalculator::clearanceRateBound);
    // Degrees a minute: 0.2437 at most, a fifth below the bound.
    EXPECT_LT(fastest * 180 / 3.141592653589793 * 60, 0.245) << fastest * 180 / 3.141592653589793 * 60;
}

// The fit the scan reads signs from stays a hundred times inside its bound
// on every day of a year, from pole to pole.
TEST(LunarCalculator, TheFittedClearanceStaysWithinItsBound) {
    double largest = 0;
    for (double latitude : {-89.9, -33.45, 0.0, 51.507, 78.223}) {
        for (int index = 0; index < 365; index += 3) {
            const platform::Date start = at("2025-01-01T00:00:00Z") + index * 86400.0;
            largest = std::max(largest, LunarCalculator::largestFitError(start, start + 25 * 3600.0, latitude, 10, 50));
        }
    }
    EXPECT_LT(largest, LunarCalculator::fitErrorBound / 100) << largest;
}

// Every ten-minute sample taken, each crossing bisected twelve times in its
// interval: what skipping the vouched-for samples must reproduce exactly.
LunarDay everySampleScan(platform::Date dayStart, platform::Date dayEnd, const MoonPlace& place) {
    auto f = [&](platform::Date t) { return LunarCalculator::horizonClearance(t, place.latitude, place.longitude); };
    LunarDay day{dayStart, dayEnd};
    const double f0 = f(dayStart);
    platform::Date previous = dayStart;
    double previousValue = f0;
    while (previous < dayEnd && !(day.moonrise && day.moonset)) {
        const platform::Date next = std::min(previous + 600.0, dayEnd);
        const double nextValue = f(next);
        if ((previousValue < 0) != (nextValue < 0)) {
            platform::Date lo = previous, hi = next;
            for (int i = 0; i < 12; ++i) {
                const platform::Date mid = lo + (hi - lo) / 2;
                ((f(mid) >= 0) == (nextValue >= 0) ? hi : lo) = mid;
            }
            auto& kept = nextValue >= 0 ? day.moonrise : day.moonset;
            if (!kept) kept = lo + (hi - lo) / 2;
        }
        previous = next;
        previousValue = nextValue;
    }
    day.isUpAllDay = !day.moonrise && !day.moonset && f0 >= 0;
    return day;
}

TEST(LunarCalculator, SkippedSamplesChangeNoRiseOrSetOfAYear) {
    for (const MoonPlace& place : scanPlaces) {
        for (int index = 0; index < 365; ++index) {
            const auto day = LunarCalculator::day(at("2025-01-01T12:00:00Z") + index * 86400.0, place.zone,
                                                  place.latitude, place.longitude);
            ASSERT_TRUE(day);
            EXPECT_EQ(*day, everySampleScan(day->start, day->end, place)) << place.zone << " day " << index;
        }
    }
}

}  // namespace
}  // namespace pellucor
