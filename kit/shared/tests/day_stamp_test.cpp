/*
 * Pins how days and their strings convert into each other in a calendar's zone, and how a list is
 * read when some elements are bad. Reading forgives stray text but refuses months, days and years
 * out of range. Writing is checked first against fixed Unix times, because the reading table then
 * relies on it: each parsed date is written out again and compared as text.
 */
#include "kit/shared/day_stamp.h"

#include "kit/shared/shared_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Date;
const DayCalendar utc{"UTC"};

// Passes the numbers unpadded, so it depends on the lenient reading itself. The optional is
// dereferenced unchecked: use it only with days that DayStamp::date accepts.
Date utcDay(int year, int month, int day) {
    return *DayStamp::date(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day), utc);
}

TEST(DayStamp, WritesZeroPaddedDaysOfTheCalendarsZone) {
    EXPECT_EQ(DayStamp::string(Date::fromUnixTime(1709596800), utc), "2024-03-05");  // 2024-03-05 00:00 UTC
    EXPECT_EQ(DayStamp::string(utcDay(987, 6, 15), utc), "0987-06-15");
    // 23:30 UTC is already the next day in Auckland.
    const Date lateEvening = Date::fromUnixTime(1709681400);
    EXPECT_EQ(DayStamp::string(lateEvening, utc), "2024-03-05");
    EXPECT_EQ(DayStamp::string(lateEvening, {"Pacific/Auckland"}), "2024-03-06");
}

TEST(DayStamp, ReadsDaysLeniently) {
    // The last rows are at and past the end of the calendar's range, where
    // days would wrap round or be clamped.
    const std::pair<const char*, std::optional<const char*>> table[] = {
        {"2024-3-5", "2024-03-05"},         {"--2024-03-05--", "2024-03-05"}, {"2024-x-03-05", "2024-03-05"},
        {"+2024-03-05", "2024-03-05"},      {"2023-02-30", "2023-03-02"},     {"2024-03", std::nullopt},
        {"2024-13-01", std::nullopt},       {"2024-02-00", std::nullopt},     {"2024-02-32", std::nullopt},
        {"2024- 3-05", std::nullopt},       {"1582-10-04", "1582-10-04"},     {"12345-01-02", "12345-01-02"},
        {"5828963-01-01", "5828963-01-01"}, {"5828963-12-31", std::nullopt},  {"5881460-01-01", std::nullopt},
        {"6000000-01-01", std::nullopt},
    };
    // Pieces that are not numbers are dropped and three are needed: "2024-x-03-05" keeps three,
    // while "2024- 3-05" loses " 3" and fails. 30 February 2023 runs two days past the 28th, to 2
    // March, but day 32 is refused outright.
    for (const auto& [text, day] : table) {
        auto date = DayStamp::date(text, utc);
        ASSERT_EQ(date.has_value(), day.has_value()) << text;
        if (date) {
            EXPECT_EQ(DayStamp::string(*date, utc), *day) << text;
        }
    }
    // The day after the last Julian day is the first Gregorian one.
    EXPECT_EQ(utcDay(1582, 10, 15) - utcDay(1582, 10, 4), 86400.0);
    // Auckland is 13 hours ahead in March: 1709596800 - 46800 = 1709550000.
    EXPECT_EQ(DayStamp::date("2024-03-05", {"Pacific/Auckland"})->unixTime(), 1709550000.0);  // local midnight
}

TEST(DayLenient, DropsElementsThatFailAndKeepsTheOrder) {
    const Json list = Json::parse(R"([{"n":1},{"n":2},{"n":"three"},{"n":4},{"n":5}])");
    // The conversion throws for "three", which costs the list that one element only.
    auto numbers = platform::lenientList<int>(list, [](const Json& e) { return e.at("n").get<int>(); });
    EXPECT_THAT(numbers, ::testing::ElementsAre(1, 2, 4, 5));
    EXPECT_TRUE(platform::lenientList<int>(Json("not a list"), [](const Json& e) { return e.get<int>(); }).empty());
}

}  // namespace
}  // namespace pellucor::kit
