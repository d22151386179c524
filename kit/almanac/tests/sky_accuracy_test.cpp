// The sky models against an independent precise ephemeris.
//
// Reference times: astronomy-engine 2.1.19 (the npm package; VSOP87 for the
// Sun, the full ELP/Meeus lunar series, topocentric, standard refraction),
// SearchRiseSet for the Sun and the Moon from the local midnight given, for an
// observer at height 0. London's June and December times agree with the
// published sunrise/sunset of the UK almanac office's tables to the minute.

#include <gtest/gtest.h>

#include <cmath>

#include "kit/almanac/lunar_calculator.h"
#include "kit/almanac/solar_calculator.h"
#include "kit/almanac/tests/sky_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;

struct Reference {
    const char* place;
    double latitude, longitude;
    const char* zone;
    const char* day;  // an instant in the local day
    const char* sunrise;
    const char* sunset;
    const char* moonrise;  // nullptr: left out
    const char* moonset;
};

const Reference references[] = {
    {"London", 51.507, -0.128, "Europe/London", "2025-06-21T12:00:00Z", "2025-06-21T03:43:10.515Z",
     "2025-06-21T20:21:33.012Z", "2025-06-21T00:34:42.182Z", "2025-06-21T15:53:35.844Z"},
    {"London", 51.507, -0.128, "Europe/London", "2025-12-21T12:00:00Z", "2025-12-21T08:03:50.631Z",
     "2025-12-21T15:53:32.749Z", "2025-12-21T09:43:51.260Z", "2025-12-21T16:45:47.078Z"},
    {"New York", 40.713, -74.006, "America/New_York", "2025-03-20T16:00:00Z", "2025-03-20T10:58:53.737Z",
     "2025-03-20T23:08:26.131Z", "2025-03-20T04:47:58.175Z", "2025-03-20T13:43:54.686Z"},
    {"Sydney", -33.869, 151.209, "Australia/Sydney", "2025-07-15T02:00:00Z", "2025-07-14T20:58:08.244Z",
     "2025-07-15T07:04:22.893Z", "2025-07-15T11:35:29.532Z", "2025-07-14T23:41:06.273Z"},
    {"Tokyo", 35.68, 139.69, "Asia/Tokyo", "2025-10-01T03:00:00Z", "2025-09-30T20:35:59.943Z",
     "2025-10-01T08:25:22.117Z", "2025-10-01T05:01:40.022Z", "2025-10-01T14:41:48.407Z"},
    {"Quito", -0.18, -78.468, "America/Guayaquil", "2025-01-10T17:00:00Z", "2025-01-10T11:17:35.405Z",
     "2025-01-10T23:25:33.949Z", "2025-01-10T20:28:53.309Z", "2025-01-10T07:56:52.423Z"},
    // Above 60°: the Sun only; the Moon's tolerance is not set that far north.
    {"Reykjavík", 64.147, -21.943, "Atlantic/Reykjavik", "2025-02-01T12:00:00Z", "2025-02-01T10:07:20.373Z",
     "2025-02-01T17:16:20.654Z", nullptr, nullptr},
    {"Reykjavík", 64.147, -21.943, "Atlantic/Reykjavik", "2025-06-01T12:00:00Z", "2025-06-01T03:22:27.036Z",
     "2025-06-01T23:31:05.896Z", nullptr, nullptr},
};

double minutesApart(const std::optional<platform::Date>& ours, const char* reference) {
    if (!ours) return INFINITY;
    return std::abs(*ours - at(reference)) / 60;
}

TEST(SkyAccuracy, SunriseAndSunsetAgreeWithThePreciseEphemeris) {
    for (const auto& each : references) {
        auto day = SolarCalculator::day(at(each.day), each.zone, each.latitude, each.longitude);
        ASSERT_TRUE(day) << each.place;
        const double tolerance = std::abs(each.latitude) < 60 ? 0.1 : 1.0;
        EXPECT_LE(minutesApart(day->sunrise, each.sunrise), tolerance) << each.place << " " << each.day;
        EXPECT_LE(minutesApart(day->sunset, each.sunset), tolerance) << each.place << " " << each.day;
    }
}

TEST(SkyAccuracy, MoonriseAndMoonsetAgreeWithThePreciseEphemeris) {
    for (const auto& each : references) {
        if (!each.moonrise) continue;
        auto day = LunarCalculator::day(at(each.day), each.zone, each.latitude, each.longitude);
        ASSERT_TRUE(day) << each.place;
        EXPECT_LE(minutesApart(day->moonrise, each.moonrise), 3.0) << each.place << " " << each.day;
        EXPECT_LE(minutesApart(day->moonset, each.moonset), 3.0) << each.place << " " << each.day;
    }
}

}  // namespace
}  // namespace pellucor
