/*
 * Checks how OnThisDay chooses one past item to show for today. Candidates from earlier years
 * compete on distance in the calendar, favourites win among equals, and whatever still ties takes
 * turns from day to day. The last test covers the day numbering and year counts on their own.
 */
#include "kit/almanac/on_this_day.h"

#include <gtest/gtest.h>

#include "kit/almanac/tests/calendar_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;
using Candidate = OnThisDay::Candidate;

TEST(OnThisDay, PicksTheNearestDayOfAnEarlierYear) {
    auto calendar = almanac_test::gregorian("Europe/Paris");
    const auto today = at("2025-06-15T10:00:00Z");
    // One day off in 2020 loses to the exact day in 2024, although it is listed first.
    const Candidate recent{"a", at("2024-06-15T10:00:00Z")}, older{"b", at("2020-06-16T10:00:00Z")};
    EXPECT_EQ(OnThisDay::pick(std::vector{older, recent}, today, *calendar), recent);
    EXPECT_FALSE(OnThisDay::pick(std::vector{Candidate{"now", at("2025-06-15T08:00:00Z")}}, today, *calendar));
    EXPECT_FALSE(OnThisDay::pick({}, today, *calendar));
    // Day 349 against day 167 is 182 apart, close to the maximum of 183, so distance alone never
    // rules a candidate out.
    const Candidate farAway{"far", at("2020-12-14T10:00:00Z")};
    EXPECT_EQ(OnThisDay::pick(std::vector{farAway}, today, *calendar), farAway);
}

TEST(OnThisDay, FavouritesFirstThenADailyTurn) {
    auto calendar = almanac_test::gregorian("UTC");
    const auto today = at("2025-06-15T10:00:00Z");
    Candidate a{"x", at("2024-06-15T09:00:00Z")}, b{"y", at("2020-06-15T09:00:00Z")};
    b.isFavorite = true;
    EXPECT_EQ(OnThisDay::pick(std::vector{a, b}, today, *calendar), b);
    b.isFavorite = false;
    const auto first = OnThisDay::pick(std::vector{a, b}, today, *calendar);
    // A day later both candidates are one day off, so they still tie and only the turn changes.
    // With two candidates the third day returns to the first.
    const auto second = OnThisDay::pick(std::vector{a, b}, today + 86400, *calendar);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(OnThisDay::pick(std::vector{a, b}, today + 2 * 86400, *calendar), first);
    // The same instant: by id, "a" before "b", so alternation covers both.
    Candidate sameA{"a", at("2024-06-15T09:00:00Z")}, sameB{"b", at("2024-06-15T09:00:00Z")};
    const auto one = OnThisDay::pick(std::vector{sameB, sameA}, today, *calendar);
    const auto other = OnThisDay::pick(std::vector{sameB, sameA}, today + 86400, *calendar);
    EXPECT_NE(one, other);
}

TEST(OnThisDay, DayScaleDistanceAndYears) {
    auto calendar = almanac_test::gregorian("UTC");
    // Days are numbered on a leap-year scale in every year, so 1 March is 61 even in 2025 and a
    // date keeps its number.
    EXPECT_EQ(OnThisDay::dayOfYear(at("2024-02-29T12:00:00Z"), *calendar), 60);
    EXPECT_EQ(OnThisDay::dayOfYear(at("2025-03-01T12:00:00Z"), *calendar), 61);
    EXPECT_EQ(OnThisDay::dayOfYear(at("2025-12-31T12:00:00Z"), *calendar), 366);
    // The distance wraps around the year: 366 − 1 = 365 one way, 366 − 365 = 1 the other.
    EXPECT_EQ(OnThisDay::dayDistance(at("2025-01-01T12:00:00Z"), at("2023-12-31T12:00:00Z"), *calendar), 1);
    EXPECT_EQ(OnThisDay::dayDistance(at("2025-03-01T12:00:00Z"), at("2024-02-29T12:00:00Z"), *calendar), 1);
    EXPECT_EQ(OnThisDay::dayDistance(at("2025-03-01T12:00:00Z"), at("2024-03-01T12:00:00Z"), *calendar), 0);
    // Only calendar years are subtracted, so 20 months count as 2; the next line shows the floor
    // of 1.
    EXPECT_EQ(OnThisDay::yearsAgo(at("2023-05-01T12:00:00Z"), at("2025-01-01T12:00:00Z"), *calendar), 2);
    EXPECT_EQ(OnThisDay::yearsAgo(at("2025-05-01T12:00:00Z"), at("2025-01-01T12:00:00Z"), *calendar), 1);
    EXPECT_EQ(OnThisDay::yearsAgoText(1), "1 year ago");
    EXPECT_EQ(OnThisDay::yearsAgoText(5), "5 years ago");
    EXPECT_EQ(OnThisDay::yearsAgoText(0), "0 years ago");
}

}  // namespace
}  // namespace pellucor
