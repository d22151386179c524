/*
 * Checks the shared list of countdowns: how it is read and written, how its size is held, how days
 * are counted and how old widgets are brought in. Target days are kept as text such as 2026-05-01
 * and turned into dates only with a calendar, so a day that cannot be read yields no value in
 * place of a wrong one. Counting goes by calendar days and not by elapsed seconds. The present
 * time and the calendar are passed in, which keeps the results the same on every machine.
 */
#include "kit/timers/shared_countdowns.h"

#include "kit/shared/text_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Date;
using platform::UUID;
using ::testing::ElementsAre;

// This zone changes its clocks, so some of its days have 23 or 25 hours.
const DayCalendar paris{"Europe/Paris"};

// Pads the number to the last 12 digits, which gives a valid and distinct id for each small
// number. The text is 36 characters, so 40 bytes hold it and its end mark.
UUID uuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *UUID::fromString(text);
}

// Adds real hours to the start of the day. The default of 12 stays clear of midnight, so a clock
// change of one hour cannot move it to another day.
Date on(const char* day, double hours = 12) { return *DayStamp::date(day, paris) + hours * 3600; }

// The day is passed on as plain text, so tests can also build a countdown whose day is unreadable.
SharedCountdown countdown(int id, const std::string& day, bool yearly = false,
                          std::optional<std::string> from = std::nullopt) {
    return SharedCountdown(uuid(id), "t", day, yearly, std::move(from), std::nullopt, Date::distantPast());
}

TEST(SharedCountdownsTest, DecodingKeepsReadableDaysOnce) {
    EXPECT_EQ(*encodeSharedJson(SharedCountdowns::fromJson(Json::object())->toJson()),
              R"({"countdowns":[],"imported":[],"version":1})");
    const std::string id = uuid(1).uuidString();
    // Of the five entries only the first survives: the second has no id, the third has month 13,
    // the fourth is no object and the fifth repeats the first id.
    auto value = SharedCountdowns::fromJson(Json::parse(R"({"version":7,"countdowns":[{"id":")" + id +
                                                        R"(","day":"2026-05-01","x":1},{"day":"2026-05-01"},{"id":")" +
                                                        uuid(2).uuidString() + R"(","day":"2026-13-01"},4,{"id":")" +
                                                        id + R"(","day":"2026-06-01","title":"second"}]})"));
    ASSERT_TRUE(value);
    // A version other than 1 is kept and written back as it was read.
    EXPECT_EQ(value->version, 7);
    ASSERT_EQ(value->countdowns.size(), 1u);
    const auto& only = value->countdowns[0];
    // A missing title gets the default, whereas a title stored as empty text stays empty, as
    // checked further down.
    EXPECT_EQ(only.title, "Countdown");
    EXPECT_FALSE(only.repeatsYearly || only.from || only.ownerWidget);
    EXPECT_EQ(only.created, Date::distantPast());
    // Absent optional fields and the unknown x are not written.
    EXPECT_EQ(only.toJson().dump(), R"({"created":-63114076800.0,"day":"2026-05-01","id":")" + id +
                                        R"(","repeatsYearly":false,"title":"Countdown"})");
    EXPECT_EQ(value->toJson()["version"], 7);
    EXPECT_EQ(SharedCountdown::fromJson(Json::parse(R"({"id":")" + id + R"(","day":"2026-05-01","title":""})"))->title,
              "");
    // 0 and 1 are no Booleans.
    EXPECT_FALSE(
        SharedCountdown::fromJson(Json::parse(R"({"id":")" + id + R"(","day":"2026-05-01","repeatsYearly":1})"))
            ->repeatsYearly);
}

TEST(SharedCountdownsTest, CreateNormalisesTitlesAndUpsertHoldsFifty) {
    EXPECT_EQ(SharedCountdown::normalizedTitle("   "), "Countdown");
    // Spaces are trimmed before the cut, so the 80 kept characters are letters only.
    EXPECT_EQ(SharedCountdown::normalizedTitle("  " + std::string(100, 'a')), std::string(80, 'a'));
    // A flag is two code points but one visible character. 90 flags must be cut to 80 whole ones;
    // counting code points would keep only 40.
    std::string flags;
    for (int i = 0; i < 90; ++i)
        flags += "\U0001F1EB\U0001F1F7";
    EXPECT_EQ(graphemeCount(SharedCountdown::normalizedTitle(flags)), 80u);
    // Both dates become day texts in the given calendar, so their hour of noon is not kept.
    auto made = SharedCountdown::create(" Trip ", on("2026-05-01"), on("2026-04-01"), true, Date(5), paris);
    EXPECT_EQ(made.title, "Trip");
    EXPECT_EQ(made.day, "2026-05-01");
    EXPECT_EQ(made.from, "2026-04-01");
    EXPECT_EQ(made.created, Date(5));

    SharedCountdowns value;
    for (int i = 0; i < 50; ++i)
        value.upsert(countdown(i, "2026-01-01"));
    // A new id is turned away once the list holds 50.
    value.upsert(countdown(99, "2026-01-01"));
    EXPECT_EQ(value.countdowns.size(), 50u);
    // Replacing a known id adds nothing, so it works on a full list too and keeps its place at
    // index 3.
    auto changed = countdown(3, "2027-01-01");
    value.upsert(changed);
    EXPECT_EQ(value.countdowns[3], changed);
    // Pushed in directly to make a duplicate id, which upsert would have replaced. Removal must
    // take both, or the later one would still be found.
    value.countdowns.push_back(countdown(3, "2028-01-01"));
    value.remove(uuid(3));
    EXPECT_FALSE(value.countdown(uuid(3)));
}

TEST(SharedCountdownsTest, DaysLeftLabelsAndYearlyTargets) {
    const Date now = on("2026-01-10");
    // These times are about two and a half minutes apart but on different days, so they count as
    // 1.
    EXPECT_EQ(CountdownCalendar::daysBetween(on("2026-01-10", 23.98), on("2026-01-11", 0.02), paris), 1);
    // The 29th has only 23 hours here, so noon to noon is 47 hours. Dividing by 24 and cutting
    // would give 1.
    EXPECT_EQ(CountdownCalendar::daysBetween(on("2026-03-28"), on("2026-03-30"), paris), 2);  // across the change

    EXPECT_EQ(countdown(1, "2026-01-09").daysLeft(now, paris), -1);
    EXPECT_EQ(CountdownCalendar::label(-1), "Yesterday");
    EXPECT_EQ(CountdownCalendar::label(-40, {"en_US"}), "40 days ago");
    EXPECT_EQ(CountdownCalendar::label(0), "Today");
    EXPECT_EQ(CountdownCalendar::label(1), "Tomorrow");
    EXPECT_EQ(CountdownCalendar::label(2, {"en_US"}), "2 days to go");
    EXPECT_EQ(CountdownCalendar::label(1234, {"en_US"}), "1,234 days to go");
    // The lowest value has no positive counterpart in 64 bits, so the text uses the highest value
    // instead of overflowing.
    EXPECT_EQ(CountdownCalendar::label(INT64_MIN, {"en_US"}), "9,223,372,036,854,775,807 days ago");

    // A yearly day that is today counts as 0. One that was yesterday moves to next year: from
    // 2026-01-10 to 2027-01-09 is 364 days.
    EXPECT_EQ(countdown(1, "2020-01-10", true).daysLeft(now, paris), 0);
    EXPECT_EQ(countdown(1, "2020-01-09", true).daysLeft(now, paris), 364);
    // The 29th of February becomes the 28th in a common year and is the 29th again in 2028, so the
    // target is worked out from the stored day and not from the last target.
    const auto leap = countdown(1, "2024-02-29", true);
    EXPECT_EQ(*leap.targetDate(on("2025-01-10"), paris), *DayStamp::date("2025-02-28", paris));
    EXPECT_EQ(*leap.targetDate(on("2025-03-01"), paris), *DayStamp::date("2026-02-28", paris));
    EXPECT_EQ(*leap.targetDate(on("2028-01-10"), paris), *DayStamp::date("2028-02-29", paris));
    // For a yearly countdown the stored year does not hold it back: 2030 still gives the coming
    // June of 2026.
    EXPECT_EQ(*countdown(1, "2030-06-01", true).targetDate(now, paris), *DayStamp::date("2026-06-01", paris));

    // An unreadable day gives no target, no count and no progress.
    const auto broken = countdown(1, "not a day");
    EXPECT_FALSE(broken.targetDate(now, paris) || broken.daysLeft(now, paris) || broken.progress(now, paris));

    // New Year's Day counts as its own target until it is over; from the 2nd the next year is
    // meant.
    EXPECT_EQ(CountdownCalendar::nextNewYear(on("2026-01-01", 15), paris), *DayStamp::date("2026-01-01", paris));
    EXPECT_EQ(CountdownCalendar::nextNewYear(on("2026-01-02"), paris), *DayStamp::date("2027-01-01", paris));
}

TEST(SharedCountdownsTest, Progress) {
    const Date now = on("2026-01-10");
    // Start and target on one day make a span of zero, which reads as complete instead of being
    // divided by.
    EXPECT_EQ(countdown(1, "2026-01-30", false, "2026-01-30").progress(now, paris), 1);
    // A start still to come reads as 0, and a target already past as 1.
    EXPECT_EQ(countdown(1, "2026-01-30", false, "2026-01-20").progress(now, paris), 0);
    EXPECT_EQ(countdown(1, "2026-01-05", false, "2026-01-01").progress(now, paris), 1);
    // 9 of the 29 days from the 1st to the 30th have gone.
    EXPECT_NEAR(*countdown(1, "2026-01-30", false, "2026-01-01").progress(now, paris), 9.0 / 29.0, 1e-12);
    // Without a start day or a yearly repeat there is no span to measure.
    EXPECT_FALSE(countdown(1, "2026-01-30").progress(now, paris));
    // 182 days after the last anniversary (2025-07-12) in a 365-day span.
    EXPECT_NEAR(*countdown(1, "2020-07-12", true).progress(on("2026-01-10"), paris), 182.0 / 365.0, 1e-12);
}

TEST(SharedCountdownsTest, OrderedUpcomingThenPast) {
    const Date now = on("2026-01-10");
    // Today's and later days come first, nearest first; past days follow, latest first. Entries 0
    // and 4 share a day and come in list order, and the unreadable day of 5 is left out.
    SharedCountdowns value({countdown(0, "2026-01-13"), countdown(1, "2026-01-10"), countdown(2, "2026-01-09"),
                            countdown(3, "2025-12-31"), countdown(4, "2026-01-13"), countdown(5, "bad")},
                           {});
    std::vector<UUID> order;
    for (const auto& c : value.ordered(now, paris))
        order.push_back(c.id);
    EXPECT_THAT(order, ElementsAre(uuid(1), uuid(0), uuid(4), uuid(2), uuid(3)));
}

TEST(SharedCountdownsTest, VeskImport) {
    // This countdown already belongs to widget 9, so the record of that widget must not add a
    // second one.
    SharedCountdowns value({SharedCountdown(uuid(20), "x", "2026-01-01", false, {}, uuid(9), Date(0))}, {});
    // Records 1 and 4 are taken, which makes 3 with the one already there. Records 2, 3 and 5 have
    // no readable date. Record 4 loses only its bad start day, and its capitalised repeat value
    // does not count as yearly.
    const std::vector<VeskWidgetRecord> records = {
        {uuid(1), "countdown", {{"date", "2026-07-01"}, {"title", "  Trip  "}, {"repeat", "yearly"}}},
        {uuid(2), "countdown", {{"date", "2026-13-01"}}},
        {uuid(3), "countdown", {{"date", "soon"}}},
        {uuid(4), "countdown", {{"date", "2026-07-01"}, {"from", "2026-13-01"}, {"repeat", "Yearly"}}},
        {uuid(9), "countdown", {{"date", "2026-07-01"}}},
        {uuid(5), "countdown", {}},
    };
    value.importVesk(records, "app.ostermere.vesk");
    ASSERT_EQ(value.countdowns.size(), 3u);
    // The widget's id serves both as the countdown's id and as its owner.
    EXPECT_EQ(value.countdowns[1],
              SharedCountdown(uuid(1), "Trip", "2026-07-01", true, std::nullopt, uuid(1), Date::distantPast()));
    EXPECT_FALSE(value.countdowns[2].from);
    EXPECT_FALSE(value.countdowns[2].repeatsYearly);
    // Importing the same source again adds nothing and lists it once.
    value.importVesk(records, "app.ostermere.vesk");
    EXPECT_EQ(value.countdowns.size(), 3u);
    EXPECT_THAT(value.imported, ElementsAre("app.ostermere.vesk"));

    SharedCountdowns full;
    for (int i = 100; i < 150; ++i)
        full.upsert(countdown(i, "2026-01-01"));
    // A full list takes none of the records, yet the source is still marked as imported.
    full.importVesk(records, "app.ostermere.vesk");
    EXPECT_EQ(full.countdowns.size(), 50u);
    EXPECT_THAT(full.imported, ElementsAre("app.ostermere.vesk"));
}

}  // namespace
}  // namespace pellucor::kit
