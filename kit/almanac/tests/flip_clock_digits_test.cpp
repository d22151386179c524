/*
 * Checks the texts on a flip clock's cards, which cards differ between two moments, and the
 * instants at which minutes begin. Digits are built from an instant, a calendar that supplies the
 * zone, and either a flag or a locale that selects the hour cycle.
 */
#include "kit/almanac/flip_clock_digits.h"

#include <gtest/gtest.h>

#include "kit/almanac/tests/calendar_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;
using Card = FlipClockDigits::Card;

TEST(FlipClockDigits, TwelveAndTwentyFourHourForms) {
    auto calendar = almanac_test::gregorian("Asia/Tokyo");
    const FlipClockDigits midnight24(at("2025-01-01T00:05:00+09:00"), *calendar, true);
    EXPECT_EQ(midnight24, (FlipClockDigits{at("2025-01-01T00:05:00+09:00"), *calendar, true}));
    EXPECT_EQ(midnight24.hours, "00");
    EXPECT_EQ(midnight24.minutes, "05");
    // The 24-hour form carries no AM or PM.
    EXPECT_FALSE(midnight24.period);
    const FlipClockDigits midnight12(at("2025-01-01T00:05:00+09:00"), *calendar, false);
    // Midnight and noon both read 12 in this form, so only the period tells them apart.
    EXPECT_EQ(midnight12.hours, "12");
    EXPECT_EQ(midnight12.period, "AM");
    const FlipClockDigits noon(at("2025-01-01T12:30:00+09:00"), *calendar, false);
    EXPECT_EQ(noon.hours, "12");
    EXPECT_EQ(noon.period, "PM");
    const FlipClockDigits afternoon(at("2025-01-01T13:07:00+09:00"), *calendar, false);
    // Twelve-hour hours have no leading zero, while minutes keep theirs.
    EXPECT_EQ(afternoon.hours, "1");
    EXPECT_EQ(afternoon.minutes, "07");
}

TEST(FlipClockDigits, HourCycleOfTheLocale) {
    EXPECT_FALSE(FlipClockDigits::uses24Hour(icu::Locale("en_US")));
    EXPECT_TRUE(FlipClockDigits::uses24Hour(icu::Locale("de_DE")));
    // The hours keyword overrides the twelve-hour habit of en_US.
    EXPECT_TRUE(FlipClockDigits::uses24Hour(icu::Locale("en_US@hours=h24")));
    auto calendar = almanac_test::gregorian("UTC");
    // Midnight reads 00 under this keyword, not 24.
    EXPECT_EQ(FlipClockDigits(at("2025-01-01T00:05:00Z"), *calendar, icu::Locale("en_US@hours=h24")).hours, "00");
}

TEST(FlipClockDigits, ChangedCardsAndMinuteStarts) {
    auto calendar = almanac_test::gregorian("UTC");
    auto digits = [&](const char* time) { return FlipClockDigits(at(time), *calendar, false); };
    EXPECT_EQ(digits("2025-01-01T12:00:00Z").changedCards(digits("2025-01-01T11:59:00Z")),
              (std::vector{Card::hours, Card::minutes}));
    EXPECT_EQ(digits("2025-01-01T13:00:00Z").changedCards(digits("2025-01-01T12:59:00Z")),
              (std::vector{Card::hours, Card::minutes}));
    EXPECT_EQ(digits("2025-01-01T10:16:00Z").changedCards(digits("2025-01-01T10:15:00Z")),
              (std::vector{Card::minutes}));
    // Both moments read 10:15 and differ only in AM and PM, which still counts as a change of the
    // hours card.
    EXPECT_EQ(digits("2025-01-01T22:15:00Z").changedCards(digits("2025-01-01T10:15:00Z")), (std::vector{Card::hours}));
    // The list starts at the next full minute, not at the one already running.
    EXPECT_EQ(FlipClockDigits::minuteDates(at("2025-01-01T10:15:30Z"), 3, *calendar),
              (std::vector{at("2025-01-01T10:16:00Z"), at("2025-01-01T10:17:00Z"), at("2025-01-01T10:18:00Z")}));
    // A request for none still yields one instant.
    EXPECT_EQ(FlipClockDigits::minuteDates(at("2025-01-01T10:15:30Z"), 0, *calendar).size(), 1u);
    EXPECT_EQ(FlipClockDigits::cardFromRawValue("minutes"), Card::minutes);
    EXPECT_FALSE(FlipClockDigits::cardFromRawValue("Minutes"));
}

}  // namespace
}  // namespace pellucor
