/*
 * Checks LunarPhase on two levels: arithmetic on a bare angle, and the search for real new and
 * full moons around a date. The angle test pins exact boundaries, while comparisons with published
 * times allow a tolerance. The day-count test takes the moon found by next() as its own reference
 * instant, then counts towards it in a given calendar's zone. The last test writes a small zone
 * table to a temporary file and looks up hemispheres in it.
 */
#include "kit/almanac/lunar_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unicode/gregocal.h>

#include "kit/almanac/astronomy_math.h"
#include "kit/almanac/tests/sky_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;
using Event = LunarPhase::Event;

std::unique_ptr<icu::Calendar> gregorian(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the raw TimeZone pointer, so nothing here deletes it.
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale::getRoot(), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

TEST(LunarPhase, AnglesNamesAndBounds) {
    EXPECT_EQ(LunarPhase(-90).angle(), 270);
    EXPECT_EQ(LunarPhase(720).angle(), 0);
    EXPECT_EQ(LunarPhase(360).angle(), 0);
    struct Case {
        double angle;
        const char* name;
    };
    // The principal phases reach one day of mean motion to each side: 360° / 29.53 days ≈ 12.19°.
    // New Moon therefore runs from 347.81° through 0° to 12.19°, and Last Quarter opens at 270 −
    // 12.19 = 257.81°. The second and third rows are neighbouring values on either side of one
    // edge.
    const Case cases[] = {
        {0, "New Moon"},
        {12.190749117535044, "New Moon"},
        {12.190749117535045, "Waxing Crescent"},
        {90, "First Quarter"},
        {180, "Full Moon"},
        {257.80925088246494, "Last Quarter"},
        {300, "Waning Crescent"},
        {347.80925088246494, "New Moon"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(LunarPhase(each.angle).name(), each.name) << each.angle;
    EXPECT_EQ(LunarPhase(180).symbolName(), "moonphase.full.moon");
    EXPECT_FALSE(LunarPhase(180).isWaxing());
    EXPECT_TRUE(LunarPhase(0).isWaxing());
    EXPECT_EQ(LunarPhase(NAN).phaseIndex(), 7);
    // The lit share of the disc is (1 − cos angle) / 2, so both quarters give 50.
    EXPECT_EQ(LunarPhase(90).illuminationPercent(), 50);
    EXPECT_EQ(LunarPhase(270).illuminationPercent(), 50);
    EXPECT_EQ(LunarPhase(180).illuminationPercent(), 100);
    EXPECT_EQ(LunarPhase(0).illuminationPercent(), 0);
    // Raw values are fractions of a cycle; 0.25 is a quarter, which is no Event.
    EXPECT_EQ(LunarPhase::eventFromRawValue(0.5), Event::fullMoon);
    EXPECT_FALSE(LunarPhase::eventFromRawValue(0.25));
}

TEST(LunarPhase, PhaseAtKnownInstants) {
    // The full moon of 14 March 2025 (06:55 UTC) and new moon of 29 March
    // (10:58 UTC), from the published phase tables.
    EXPECT_NEAR(LunarPhase::at(at("2025-03-14T06:55:00Z"))->angle(), 180, 1.5);
    EXPECT_EQ(LunarPhase::at(at("2025-03-29T10:58:00Z"))->name(), "New Moon");
    auto full = LunarPhase::next(Event::fullMoon, at("2025-03-01T00:00:00Z"));
    ASSERT_TRUE(full);
    EXPECT_NEAR(*full - at("2025-03-14T06:55:00Z"), 0, 600);
    EXPECT_FALSE(LunarPhase::at(platform::Date(NAN)));
    EXPECT_FALSE(LunarPhase::next(Event::newMoon, platform::Date(INFINITY)));
}

TEST(LunarPhase, NextAndPreviousFallWithin30Days) {
    for (int step = 0; step < 40; ++step) {
        // The fractional step varies both the phase and the time of day; 40 steps cover about a
        // year.
        const auto date = at("2024-01-01T00:00:00Z") + step * 9.37 * 86400;
        for (auto event : {Event::newMoon, Event::fullMoon}) {
            auto next = LunarPhase::next(event, date);
            auto previous = LunarPhase::previous(event, date);
            ASSERT_TRUE(next && previous);
            // An event exactly at the date belongs to previous(), so next() must be strictly
            // later.
            EXPECT_GT(*next, date);
            EXPECT_LE(*previous, date);
            // No lunation lasts 30 days, so a search that skipped an event would fail here.
            EXPECT_LT(*next - date, 30 * 86400.0);
            EXPECT_LT(date - *previous, 30 * 86400.0);
        }
    }
}

TEST(LunarPhase, DaysUntilCountsCalendarDaysInTheCalendarsZone) {
    const auto full = *LunarPhase::next(Event::fullMoon, at("2025-03-01T00:00:00Z"));
    EXPECT_EQ(LunarPhase::daysUntil(Event::fullMoon, full - 60, *gregorian("UTC")), 0);
    EXPECT_EQ(LunarPhase::daysUntil(Event::fullMoon, full - 3 * 86400.0, *gregorian("UTC")), 3);
    // 20:00 UTC on 13 March is already 14 March in Tokyo.
    EXPECT_EQ(LunarPhase::daysUntil(Event::fullMoon, at("2025-03-13T20:00:00Z"), *gregorian("UTC")), 1);
    EXPECT_EQ(LunarPhase::daysUntil(Event::fullMoon, at("2025-03-13T20:00:00Z"), *gregorian("Asia/Tokyo")), 0);
}

TEST(LunarPhase, SouthernHemisphereFromTheZoneTable) {
    const auto path = std::filesystem::path(testing::TempDir()) / "zone-table-test.tab";
    {
        std::ofstream table(path);
        // Coordinates are packed degrees and minutes, with optional seconds: -3352 is 33°52′
        // south, and the latitude's sign decides the hemisphere. The comment, the blank line and
        // the two-field row must not upset the lookup.
        table << "# comment\n\nAU\t-3352+15113\tAustralia/Sydney\tNew South Wales\n"
              << "US\t+404251-0740023\tAmerica/New_York\tEastern\nXX\tshort\n";
    }
    EXPECT_TRUE(LunarPhase::isSouthernHemisphere("Australia/Sydney", path.string()));
    EXPECT_FALSE(LunarPhase::isSouthernHemisphere("America/New_York", path.string()));
    // An unlisted zone, a different letter case or an unreadable table all answer false.
    EXPECT_FALSE(LunarPhase::isSouthernHemisphere("UTC", path.string()));
    EXPECT_FALSE(LunarPhase::isSouthernHemisphere("australia/sydney", path.string()));
    EXPECT_FALSE(LunarPhase::isSouthernHemisphere("Australia/Sydney", (path.string() + ".missing")));
    EXPECT_TRUE(LunarPhase::isSouthernHemisphere("Australia/Sydney"));
}

}  // namespace
}  // namespace pellucor
