/*
 * Checks how contacts' birthdays become a list of coming dates, with days left, age and wording.
 * Most tests pass one contact through only(), which fixes the zone to New York; the ordering test
 * passes many at once. Dates and day counts follow the calendar's zone, not UTC.
 */
#include "kit/almanac/upcoming_birthdays.h"

#include <gtest/gtest.h>

#include "kit/almanac/tests/calendar_test_support.h"

namespace pellucor {
namespace {

using almanac_test::at;

UpcomingBirthday only(const BirthdayContact& contact, const char* today) {
    auto calendar = almanac_test::gregorian("America/New_York");
    auto list = UpcomingBirthdays::upcoming(std::vector{contact}, at(today), *calendar, 10);
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? UpcomingBirthday{contact, {}, -1, {}} : list.front();
}

TEST(UpcomingBirthdays, NextBirthdayDaysAndAge) {
    const auto turning = only({"1", "Ada", 1, 10, 1990}, "2024-12-31T12:00:00-05:00");
    EXPECT_EQ(turning.date, at("2025-01-10T00:00:00-05:00"));
    EXPECT_EQ(turning.days, 10);
    EXPECT_EQ(turning.daysText(), "In 10 days");
    EXPECT_EQ(turning.turningText(), "Turns 35");
    // At 23:00 in New York it is already 1 January in UTC; the local date must decide.
    EXPECT_EQ(only({"1", "Ada", 12, 31}, "2024-12-31T23:00:00-05:00").daysText(), "Today");
    EXPECT_EQ(only({"1", "Ada", 1, 1}, "2024-12-31T23:00:00-05:00").daysText(), "Tomorrow");
    EXPECT_FALSE(only({"1", "Old", 5, 1, 1799}, "2024-04-01T12:00:00-04:00").turning);
    // The coming 1 May is the birth itself, age 0, so no age is given. Once it has passed, the
    // next one makes 1.
    EXPECT_FALSE(only({"1", "Baby", 5, 1, 2024}, "2024-04-01T12:00:00-04:00").turning);
    EXPECT_EQ(only({"1", "Baby", 5, 1, 2024}, "2024-05-10T12:00:00-04:00").turning, 1);
    EXPECT_FALSE(only({"1", "Later", 5, 1, 2030}, "2024-05-10T12:00:00-04:00").turningText());
}

TEST(UpcomingBirthdays, TheTwentyNinthOfFebruary) {
    const BirthdayContact leap{"1", "Leap", 2, 29};
    EXPECT_EQ(only(leap, "2024-01-10T12:00:00-05:00").date, at("2024-02-29T00:00:00-05:00"));
    const auto after = only(leap, "2024-03-01T12:00:00-05:00");
    EXPECT_EQ(after.date, at("2025-02-28T00:00:00-05:00"));
    // From 1 March 2024 to 1 March 2025 is 365 days; the birthday falls on 28 February, one day
    // earlier.
    EXPECT_EQ(after.days, 364);
    EXPECT_EQ(only(leap, "2023-03-01T12:00:00-05:00").days, 365);
    EXPECT_EQ(only(leap, "2023-02-28T12:00:00-05:00").days, 0);
}

TEST(UpcomingBirthdays, UnusableDatesOrderAndLimit) {
    auto calendar = almanac_test::gregorian("UTC");
    const std::vector<BirthdayContact> contacts{
        {"z", "Item 10", 3, 1}, {"a", "Bob", 3, 1},  {"b", "anna", 3, 1},      {"c", "Item 2", 3, 1},
        {"d", "Bob", 3, 1},     {"e", "Zero", 0, 1}, {"f", "Thirteen", 13, 1}, {"g", "April", 4, 31},
        {"h", "Feb", 2, 30},    {"i", "Day", 3, 32}, {"j", "Early", 2, 20},
    };
    const auto list = UpcomingBirthdays::upcoming(contacts, at("2025-02-15T12:00:00Z"), *calendar, 100);
    std::vector<std::string> order;
    for (const auto& each : list)
        order.push_back(each.contact.name + "/" + each.contact.id);
    // Impossible dates such as 31 April are dropped, not moved. The rest sort by days left, then
    // by name ignoring case and reading digits as numbers, so Item 2 precedes Item 10, and finally
    // by id.
    EXPECT_EQ(order, (std::vector<std::string>{"Early/j", "anna/b", "Bob/a", "Bob/d", "Item 2/c", "Item 10/z"}));
    EXPECT_TRUE(UpcomingBirthdays::upcoming(contacts, at("2025-02-15T12:00:00Z"), *calendar, 0).empty());
    EXPECT_EQ(UpcomingBirthdays::upcoming(contacts, at("2025-02-15T12:00:00Z"), *calendar, 2).size(), 2u);
}

TEST(UpcomingBirthdays, Initials) {
    // Only the first and last words count, and a single word gives one letter. Capitals must work
    // beyond ASCII, and a name without letters gives nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"ada lovelace", "AL"},      {"Ada  Byron Lovelace", "AL"}, {"Cher", "C"}, {"   ", ""}, {"42", ""},
        {"Jean-Luc 3 Picard", "JP"}, {"élodie ñuñez", "ÉÑ"}};
    for (auto [name, initials] : cases)
        EXPECT_EQ(UpcomingBirthdays::initials(name), initials) << name;
}

}  // namespace
}  // namespace pellucor
