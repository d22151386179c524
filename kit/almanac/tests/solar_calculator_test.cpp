/*
 * Checks the Sun's daily times and its position, together with the texts that describe day length.
 * SolarCalculator::day() resolves an instant to the local day of a zone, then reports that day's
 * bounds, noon, sunrise and sunset, or a polar kind when the Sun does not cross the horizon. The
 * tests concentrate on places where simple arithmetic goes astray: the poles, clock changes, and
 * zones far from their own meridian. The later ones cover bearings, raw values and the rounding of
 * durations.
 */
#include "kit/almanac/solar_calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/almanac/daylight_text.h"
#include "kit/almanac/tests/sky_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SolarCalculator, PolarDayAndNightAt78North) {
    auto june = SolarCalculator::day(at("2025-06-21T12:00:00Z"), "Arctic/Longyearbyen", 78.223, 15.647);
    ASSERT_TRUE(june);
    EXPECT_EQ(june->kind, SolarDay::Kind::polarDay);
    EXPECT_FALSE(june->sunrise);
    EXPECT_FALSE(june->sunset);
    // With no sunrise or sunset to subtract, a polar day counts as the whole local day and a polar
    // night as 0.
    EXPECT_EQ(june->dayLength(), june->end - june->start);
    auto december = SolarCalculator::day(at("2025-12-21T12:00:00Z"), "Arctic/Longyearbyen", 78.223, 15.647);
    ASSERT_TRUE(december);
    EXPECT_EQ(december->kind, SolarDay::Kind::polarNight);
    EXPECT_EQ(december->dayLength(), 0);
}

// Near the equinoxes the Sun stands a fraction of a degree on the far side
// of the equator, yet refraction keeps it above a pole's horizon.
TEST(SolarCalculator, PolesAtTheEquinoxesFollowTheHourAngleNotTheSigns) {
    struct Case {
        const char* date;
        double latitude;
        SolarDay::Kind kind;
    };
    // 20 March: δ ≈ −0.05° all day (the equinox is at 09:01 UTC, noon here).
    // 23 September: δ ≈ −0.4° at noon. 25 September: δ ≈ −1.2°.
    const Case cases[] = {
        {"2025-03-19T12:00:00Z", 90, SolarDay::Kind::polarDay},
        {"2025-03-19T12:00:00Z", 89.9, SolarDay::Kind::polarDay},
        {"2025-03-19T12:00:00Z", -90, SolarDay::Kind::polarDay},
        {"2025-03-19T12:00:00Z", -89.9, SolarDay::Kind::polarDay},
        {"2025-09-23T12:00:00Z", 90, SolarDay::Kind::polarDay},
        {"2025-09-23T12:00:00Z", 89.9, SolarDay::Kind::polarDay},
        {"2025-09-23T12:00:00Z", -90, SolarDay::Kind::polarDay},
        {"2025-09-23T12:00:00Z", -89.9, SolarDay::Kind::polarDay},
        {"2025-09-26T12:00:00Z", 90, SolarDay::Kind::polarNight},
        {"2025-09-26T12:00:00Z", -90, SolarDay::Kind::polarDay},
    };
    // At a pole the Sun's altitude equals its declination, or the negative of it in the south. The
    // standard rising altitude is about −0.83°, so both poles have polar day while the declination
    // is closer to zero than that. By 26 September the Sun is more than a degree south, and the
    // north pole alone has turned to night.
    for (const auto& each : cases) {
        auto day = SolarCalculator::day(at(each.date), "UTC", each.latitude, 0);
        ASSERT_TRUE(day);
        EXPECT_EQ(day->kind, each.kind) << each.date << " at " << each.latitude;
        // UTC has no clock changes, so the whole day is exactly 86400 seconds.
        if (each.kind == SolarDay::Kind::polarDay) {
            EXPECT_EQ(day->dayLength(), 86400) << each.date;
        }
    }
}

// The end has to be found as the next local day's start, not as start plus 86400 seconds. In
// London on 26 October that sum would fall an hour short, and on the three 23-hour days it would
// run an hour over.
TEST(SolarCalculator, DaysAcrossDaylightSavingChangesSpanTheirLocalDay) {
    struct Case {
        const char* instant;
        const char* zone;
        double latitude, longitude;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        // 23 hours, and a 25-hour day.
        {"2025-03-30T15:00:00Z", "Europe/London", 51.507, -0.128, "2025-03-30T00:00:00Z", "2025-03-30T23:00:00Z"},
        {"2025-10-26T15:00:00Z", "Europe/London", 51.507, -0.128, "2025-10-25T23:00:00Z", "2025-10-27T00:00:00Z"},
        // Midnight is skipped: the day starts at 01:00 and still ends at the
        // next midnight, 23 hours on.
        {"2025-09-07T18:00:00Z", "America/Santiago", -33.45, -70.667, "2025-09-07T04:00:00Z", "2025-09-08T03:00:00Z"},
        {"2025-03-09T18:00:00Z", "America/Havana", 23.133, -82.383, "2025-03-09T05:00:00Z", "2025-03-10T04:00:00Z"},
    };
    for (const auto& each : cases) {
        auto day = SolarCalculator::day(at(each.instant), each.zone, each.latitude, each.longitude);
        ASSERT_TRUE(day) << each.zone;
        EXPECT_EQ(day->start, at(each.start)) << each.zone;
        EXPECT_EQ(day->end, at(each.end)) << each.zone;
        ASSERT_TRUE(day->sunrise && day->sunset);
        // Sunrise and sunset must both belong to this local day, not to a neighbouring one.
        EXPECT_LT(day->start, *day->sunrise);
        EXPECT_LT(*day->sunset, day->end);
    }
}

TEST(SolarCalculator, NoonIsTheMeridianPassageNearestTheLocalMiddayEvenFarFromTheZonesLongitude) {
    // Kashgar keeps Beijing's clock, about 3 h ahead of its Sun.
    auto day = SolarCalculator::day(at("2025-06-01T06:00:00Z"), "Asia/Shanghai", 39.47, 75.99);
    ASSERT_TRUE(day);
    // Longitude 75.99° puts mean noon 75.99 / 15 ≈ 5.07 h before 12:00 UTC, at about 06:56. The
    // equation of time, some 2 minutes in early June, brings it to 06:54, which is 14:54 on the
    // local clock.
    EXPECT_NEAR(day->solarNoon - at("2025-06-01T06:54:00Z"), 0, 180);
    auto noon = SolarCalculator::position(day->solarNoon, 39.47, 75.99);
    ASSERT_TRUE(noon);
    // This far north of the tropics the Sun crosses the meridian due south, so the bearing checks
    // the noon time independently.
    EXPECT_NEAR(noon->azimuth, 180, 0.1);
}

TEST(SolarCalculator, PositionEdges) {
    // At a pole, or with the Sun overhead, the bearing is fixed by hemisphere.
    for (double latitude : {90.0, -90.0}) {
        auto position = SolarCalculator::position(at("2025-06-21T12:00:00Z"), latitude, 0);
        ASSERT_TRUE(position);
        EXPECT_EQ(position->azimuth, latitude >= 0 ? 180 : 0);
    }
    // Refraction is in degrees: 0.48194 is 1735 arcseconds, the lift at the horizon. Near the
    // zenith it is exactly 0, and an altitude that is not a number also gives 0 instead of
    // spreading into the result.
    EXPECT_NEAR(SolarCalculator::refraction(0), 0.48194, 0.00001);
    EXPECT_EQ(SolarCalculator::refraction(85.5), 0);
    EXPECT_EQ(SolarCalculator::refraction(nan), 0);
    // Morning sun in the east, afternoon in the west.
    auto morning = SolarCalculator::position(at("2025-06-21T07:00:00Z"), 51.507, -0.128);
    auto evening = SolarCalculator::position(at("2025-06-21T17:00:00Z"), 51.507, -0.128);
    ASSERT_TRUE(morning && evening);
    // Bearings run clockwise from north, so values below 180 lie east and values above it west.
    EXPECT_LT(morning->azimuth, 180);
    EXPECT_GT(evening->azimuth, 180);
}

TEST(SolarCalculator, InputsThatAreNotFiniteGiveNoResult) {
    const auto noon = at("2025-06-21T12:00:00Z");
    const auto never = platform::Date(nan);
    EXPECT_FALSE(SolarCalculator::day(noon, "UTC", nan, 0));
    EXPECT_FALSE(SolarCalculator::day(noon, "UTC", 0, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(SolarCalculator::day(never, "UTC", 0, 0));
    EXPECT_FALSE(SolarCalculator::position(noon, nan, 0));
    EXPECT_FALSE(SolarCalculator::position(never, 0, 0));
    // The text functions return a plain string, so an empty one takes the place of the missing
    // result.
    EXPECT_EQ(DaylightText::duration(nan), "");
    EXPECT_EQ(DaylightText::change(nan, 0), "");
}

TEST(SkyPosition, RelativeAzimuth) {
    // The flag selects the bearing that counts as straight ahead: north for false, south for true.
    // Results lie above −180 and up to 180, so 0 − 180 = −180 becomes 180, and 270 seen from north
    // becomes −90.
    EXPECT_EQ((SkyPosition{0, 270}).relativeAzimuth(false), -90);
    EXPECT_EQ((SkyPosition{0, 180}).relativeAzimuth(false), 180);
    EXPECT_EQ((SkyPosition{0, 0}).relativeAzimuth(true), 180);
    EXPECT_EQ((SkyPosition{0, 90}).relativeAzimuth(true), -90);
}

TEST(SolarDay, KindRawValues) {
    EXPECT_EQ(SolarDay::rawValue(SolarDay::Kind::polarNight), "polarNight");
    EXPECT_EQ(SolarDay::kindFromRawValue("polarDay"), SolarDay::Kind::polarDay);
    EXPECT_FALSE(SolarDay::kindFromRawValue("PolarDay"));
    // A sunrise without its sunset gives a length of 0, since there is no pair to subtract.
    SolarDay lost;
    lost.sunrise = at("2025-01-01T08:00:00Z");
    EXPECT_EQ(lost.dayLength(), 0);
}

TEST(DaylightText, DurationAndChange) {
    // Durations round to the nearest minute, with halves going away from zero, so 30 s gives 1m
    // and −30 s gives -1m. Parts that are zero are dropped unless nothing else is left.
    const std::pair<double, const char*> durations[] = {{0, "0m"},    {29, "0m"},         {30, "1m"},
                                                        {3600, "1h"}, {45000, "12h 30m"}, {-30, "-1m"}};
    for (auto [seconds, text] : durations)
        EXPECT_EQ(DaylightText::duration(seconds), text) << seconds;
    EXPECT_EQ(DaylightText::change(100, 100), "Same as yesterday");
    // Changes round to whole seconds before the wording is chosen: 0.4 s counts as no change,
    // while 0.5 s becomes 1s in either direction.
    EXPECT_EQ(DaylightText::change(100.4, 100), "Same as yesterday");
    EXPECT_EQ(DaylightText::change(100.5, 100), "1s longer than yesterday");
    EXPECT_EQ(DaylightText::change(100, 100.5), "1s shorter than yesterday");
    EXPECT_EQ(DaylightText::change(125, 0), "2m 5s longer than yesterday");
    EXPECT_EQ(DaylightText::change(120, 0), "2m longer than yesterday");
    EXPECT_EQ(DaylightText::change(0, 45), "45s shorter than yesterday");
    EXPECT_EQ(DaylightText::change(3720, 0), "1h 2m longer than yesterday");
}

}  // namespace
}  // namespace pellucor
