/*
 * Checks two calculations on lists of usage records: splitting a day into runs of use and breaks,
 * and sharing use out over the hours of the day under a key the caller chooses. The current time
 * and the idle seconds are arguments, so no clock is involved. Now minus the idle time is the last
 * moment the user was there, and it decides what becomes of the stretch after the last record.
 */
#include "kit/system/screentime/screen_time_breaks.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Calendar;
using platform::Date;
using platform::DateInterval;

// Takes hours and minutes as two digits each, on one fixed day; text that does not parse must not
// be passed.
Date breakAt(const char* time) { return *Date::fromISO8601(std::string("2026-06-01T") + time + ":00Z"); }
MacScreenTimeRecord record(const char* id, const char* from, const char* to) {
    return {id, breakAt(from).timeIntervalSinceReferenceDate(), breakAt(to).timeIntervalSinceReferenceDate()};
}

// The gap of five minutes is shorter than a break, so these two records form one run.
const std::vector<MacScreenTimeRecord> morning = {record("a", "09:00", "09:50"), record("a", "09:55", "10:30")};
const std::set<std::string> none;

MacScreenTimeBreaks breaks(std::vector<MacScreenTimeRecord> records, const char* now, double idle,
                           const std::set<std::string>& excluding = none) {
    return MacScreenTimeBreaks(records, breakAt("00:00"), breakAt(now), idle, MacScreenTimeBreaks::minimumBreak,
                               excluding);
}

TEST(ScreenTimeBreaks, RunsJoinAcrossGapsShorterThanTheThreshold) {
    const auto one = breaks(morning, "10:30", 5);
    EXPECT_EQ(one.runs, (std::vector<DateInterval>{{breakAt("09:00"), breakAt("10:30")}}));
    EXPECT_TRUE(one.breaks.empty());
    EXPECT_EQ(one.firstUse, breakAt("09:00"));
    EXPECT_EQ(one.runStart, breakAt("09:00"));
    EXPECT_EQ(one.awaySince, std::nullopt);
    EXPECT_EQ(one.longest(), std::nullopt);

    auto three = morning;
    three.push_back(record("a", "10:45", "11:00"));
    const auto two = breaks(three, "11:00", 0);
    EXPECT_EQ(two.runs.size(), 2u);
    EXPECT_EQ(two.breaks, (std::vector<DateInterval>{{breakAt("10:30"), breakAt("10:45")}}));
    // From 10:30 to 10:45 is 15 minutes, or 900 seconds. The current run then starts after that
    // break, not at the first use.
    EXPECT_EQ(two.longest(), 900);
    EXPECT_EQ(two.runStart, breakAt("10:45"));

    // Exactly the threshold is a break; a second less is not.
    const auto exact = breaks({record("a", "09:00", "09:10"), record("a", "09:20", "09:30")}, "09:30", 0);
    EXPECT_EQ(exact.breaks.size(), 1u);
    MacScreenTimeRecord close = record("a", "09:20", "09:30");
    // The gap shrinks from 600 seconds to 599, just under the threshold.
    close.start -= 1;
    EXPECT_TRUE(breaks({record("a", "09:00", "09:10"), close}, "09:30", 0).breaks.empty());
}

TEST(ScreenTimeBreaks, IdleTimeDecidesAwayAndTheUseAfterTheLastRecord) {
    const auto away = breaks(morning, "11:00", 1200);
    // 11:00 less 1200 seconds is 10:40. The run goes on to that moment although the last record
    // ends at 10:30, because the user was still active without a record.
    EXPECT_EQ(away.awaySince, breakAt("10:40"));
    EXPECT_EQ(away.runStart, std::nullopt);
    EXPECT_EQ(away.runs.back().end, breakAt("10:40"));

    const auto present = breaks({record("a", "09:00", "10:50")}, "11:00", 60);
    // One idle minute is too short to be away, so the run reaches now, ten minutes past the last
    // record.
    EXPECT_EQ(present.runs, (std::vector<DateInterval>{{breakAt("09:00"), breakAt("11:00")}}));

    // An excluded application shows the user was there, but makes no run.
    const auto excluded = breaks({record("a", "09:00", "10:00"), record("x", "10:30", "10:55")}, "11:00", 0, {"x"});
    // The first run stops at 10:00, where the counted use stops. The second starts at 10:55, when
    // the excluded application ends, since the time after the last record counts as use.
    EXPECT_EQ(excluded.runs,
              (std::vector<DateInterval>{{breakAt("09:00"), breakAt("10:00")}, {breakAt("10:55"), breakAt("11:00")}}));

    const auto nothing = breaks({}, "11:00", 900);
    EXPECT_TRUE(nothing.runs.empty());
    EXPECT_EQ(nothing.firstUse, std::nullopt);
    // Without records the idle time alone decides: 11:00 less 900 seconds.
    EXPECT_EQ(nothing.awaySince, breakAt("10:45"));
    EXPECT_EQ(breaks({}, "11:00", 0).awaySince, std::nullopt);
}

TEST(ScreenTimeHourly, GroupsAreScaledToTheTimeInUse) {
    const Calendar utc(Calendar::Identifier::gregorian, "UTC", "en_US");
    // The key is the text before the first dot, so one.a and one.b share a key. An identifier
    // without a dot is its own key.
    const std::function<std::string(const std::string&)> vendor = [](const std::string& id) {
        return id.substr(0, id.find('.'));
    };
    const std::vector<MacScreenTimeRecord> records = {
        record("one.a", "14:00", "14:30"),  record("one.b", "14:00", "14:30"),    // one key, overlapping
        record("two.a", "15:00", "15:30"),  record("three.a", "15:00", "15:30"),  // two keys, same half hour
        record("gone.a", "16:00", "17:00"),
    };
    const auto hours =
        MacScreenTime::hourly<std::string>(records, breakAt("00:00"), breakAt("23:59"), utc, {"gone.a"}, vendor);
    // Two overlapping half hours under one key are merged, giving 1800 seconds and not 3600.
    EXPECT_EQ(hours[14], (std::unordered_map<std::string, double>{{"one", 1800}}));
    // Each key has 1800 seconds, but only 1800 seconds of the hour were in use. The sum of 3600 is
    // scaled by a half, so the keys add up to the real time.
    EXPECT_EQ(hours[15], (std::unordered_map<std::string, double>{{"two", 900}, {"three", 900}}));
    // Exclusion goes by the full identifier, not by the key.
    EXPECT_TRUE(hours[16].empty());

    std::vector<MacScreenTimeRecord> days;
    for (const char* day : {"2026-06-01", "2026-06-02", "2026-06-03"}) {
        const double start = Date::fromISO8601(std::string(day) + "T09:00:00Z")->timeIntervalSinceReferenceDate();
        days.push_back({"one.a", start, start + 600});
    }
    const auto spread =
        MacScreenTime::hourly<std::string>(days, breakAt("00:00"), breakAt("00:00") + 3 * 86400, utc, none, vendor);
    // Days fold onto the same clock hour: three times 600 seconds at 09:00.
    EXPECT_EQ(spread[9].at("one"), 1800);
    EXPECT_TRUE(
        MacScreenTime::hourly<std::string>({}, breakAt("00:00"), breakAt("23:00"), utc, none, vendor)[9].empty());
}

}  // namespace
}  // namespace pellucor::kit
