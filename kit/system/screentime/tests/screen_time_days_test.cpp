/*
 * Checks how usage records turn into day summaries: total, seconds per application, seconds per
 * hour and the last recorded moment. Most tests pass hand-made records with an explicit window and
 * calendar; one writes a database and reads several days from it in a single call. Records are
 * clipped to the day and overlaps are counted once. The last tests take the building blocks one by
 * one: cutting at clock hours, merging spans, the top list and the average.
 */
#include "kit/system/screentime/screen_time_days.h"

#include <gtest/gtest.h>

#include "knowledge_fixture.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using platform::Calendar;
using platform::Date;

using testing::at;
using testing::t;

// Calendars are passed explicitly, so the results do not depend on the machine's time zone. New
// York is here for its clock changes.
const Calendar utc(Calendar::Identifier::gregorian, "UTC", "en_US");
const Calendar newYork(Calendar::Identifier::gregorian, "America/New_York", "en_US");
const std::set<std::string> noApps;

MacScreenTimeRecord dayRecord(const char* id, const char* from, const char* to) { return {id, t(from), t(to)}; }

TEST(ScreenTimeDays, OverlapsCountOnceInTheTotalAndPerApplication) {
    const std::vector<MacScreenTimeRecord> records = {
        dayRecord("b.app", "2026-06-01T10:00:00Z", "2026-06-01T11:00:00Z"),
        dayRecord("a.app", "2026-06-01T10:30:00Z", "2026-06-01T11:30:00Z"),
        // The same application twice, overlapping and touching: its union.
        dayRecord("c.app", "2026-06-01T13:00:00Z", "2026-06-01T13:20:00Z"),
        dayRecord("c.app", "2026-06-01T13:10:00Z", "2026-06-01T13:30:00Z"),
        dayRecord("c.app", "2026-06-01T13:30:00Z", "2026-06-01T14:00:00Z"),
        // Only touches the window: nothing.
        dayRecord("d.app", "2026-05-31T22:00:00Z", "2026-06-01T00:00:00Z"),
    };
    const MacScreenTimeDay day =
        MacScreenTime::summarize(records, at("2026-06-01T00:00:00Z"), at("2026-06-02T00:00:00Z"), utc, noApps);
    EXPECT_EQ(day.day, at("2026-06-01T00:00:00Z"));
    // The union of a.app and b.app runs from 10:00 to 11:30, 90 minutes, and c.app adds 60. Adding
    // up the applications would give 180.
    EXPECT_EQ(day.totalSeconds, 150 * 60);
    // Equal seconds in identifier order.
    EXPECT_EQ(day.apps, (std::vector<MacScreenTimeApp>{{"a.app", 3600}, {"b.app", 3600}, {"c.app", 3600}}));
    // Both applications ran from 10:30 to 11:00, yet the hour holds no more than its 3600 seconds.
    EXPECT_EQ(day.hourlySeconds[10], 3600);
    EXPECT_EQ(day.hourlySeconds[11], 1800);
    EXPECT_EQ(day.hourlySeconds[13], 3600);
    EXPECT_EQ(day.lastRecorded, at("2026-06-01T14:00:00Z"));
}

TEST(ScreenTimeDays, ExcludedApplicationsCountForNothing) {
    const std::vector<MacScreenTimeRecord> records = {
        dayRecord("a.app", "2026-06-01T10:00:00Z", "2026-06-01T10:30:00Z"),
        dayRecord("com.apple.loginwindow", "2026-06-01T10:00:00Z", "2026-06-01T12:00:00Z"),
        dayRecord("com.apple.ScreenSaver.Engine", "2026-06-01T12:00:00Z", "2026-06-01T13:00:00Z"),
        dayRecord("app.ostermere.vesk", "2026-06-01T12:00:00Z", "2026-06-01T13:00:00Z"),
        dayRecord("app.ostermere.mosaq", "2026-06-01T12:00:00Z", "2026-06-01T13:00:00Z"),
    };
    const MacScreenTimeDay day = MacScreenTime::summarize(
        records, at("2026-06-01T00:00:00Z"), at("2026-06-02T00:00:00Z"), utc, MacScreenTime::excludedBundleIDs());
    // An excluded application running at the same time takes nothing away from a.app.
    EXPECT_EQ(day.apps, (std::vector<MacScreenTimeApp>{{"a.app", 1800}}));
    EXPECT_EQ(day.totalSeconds, 1800);
    // The excluded records run on until 13:00 but do not move the last recorded moment.
    EXPECT_EQ(day.lastRecorded, at("2026-06-01T10:30:00Z"));
    const MacScreenTimeDay empty =
        MacScreenTime::summarize({}, at("2026-06-01T00:00:00Z"), at("2026-06-02T00:00:00Z"), utc, noApps);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.hourlySeconds, (std::array<double, 24>{}));
    EXPECT_EQ(empty.lastRecorded, std::nullopt);
}

TEST(ScreenTimeDays, OneReadServesEveryDayAcrossMidnightAndUpToNow) {
    platform::testing::TemporaryFolder folder;
    const std::string path = folder / "knowledgeC.db";
    {
        // The inner block closes this connection before the file is read.
        testing::KnowledgeFixture fixture(path);
        fixture.add("a.app", t("2026-05-31T23:30:00Z"), t("2026-06-01T00:30:00Z"));
        // Still stored as running past now: counted up to now.
        fixture.add("b.app", t("2026-06-01T11:00:00Z"), t("2026-06-01T13:00:00Z"));
    }
    const Date now = at("2026-06-01T12:00:00Z");
    const auto days = MacScreenTime::readSummaries(
        path, {at("2026-05-31T00:00:00Z"), at("2026-06-01T00:00:00Z"), at("2026-06-02T00:00:00Z")}, now, utc);
    ASSERT_TRUE(days);
    ASSERT_EQ(days->size(), 3u);
    EXPECT_EQ((*days)[0].totalSeconds, 1800);
    EXPECT_EQ((*days)[0].hourlySeconds[23], 1800);
    // The first record is cut at midnight, so this day ends with it there and the next day gets
    // the other half hour.
    EXPECT_EQ((*days)[0].lastRecorded, at("2026-06-01T00:00:00Z"));
    // Half an hour after midnight plus 11:00 to now. The stored end of 13:00 would have made the
    // second part 7200.
    EXPECT_EQ((*days)[1].totalSeconds, 1800 + 3600);
    EXPECT_EQ((*days)[1].hourlySeconds[0], 1800);
    EXPECT_EQ((*days)[1].hourlySeconds[12], 0);
    EXPECT_EQ((*days)[1].lastRecorded, now);
    // A day still to come is an empty summary, not none.
    EXPECT_TRUE((*days)[2].isEmpty());
    EXPECT_EQ((*days)[2].day, at("2026-06-02T00:00:00Z"));
    // No days asked for gives an empty list, while a database that is not there gives none.
    // Callers can tell the two apart.
    EXPECT_EQ(MacScreenTime::readSummaries(path, {}, now, utc), std::vector<MacScreenTimeDay>{});
    EXPECT_EQ(MacScreenTime::readSummaries(folder / "missing.db", {at("2026-06-01T00:00:00Z")}, now, utc),
              std::nullopt);
}

TEST(ScreenTimeDays, HoursFollowTheWallClockAcrossDaylightSaving) {
    // 2026-03-08: 02:00 does not happen in New York. 2026-11-01: 01:00 happens twice.
    const MacScreenTimeDay spring =
        MacScreenTime::summarize({dayRecord("a.app", "2026-03-08T01:00:00-05:00", "2026-03-08T04:00:00-04:00")},
                                 at("2026-03-08T00:00:00-05:00"), at("2026-03-09T00:00:00-04:00"), newYork, noApps);
    // From 01:00-05:00 to 04:00-04:00 is two real hours, 06:00 to 08:00 UTC. They fall in hours 1
    // and 3, and hour 2 stays empty.
    EXPECT_EQ(spring.hourlySeconds[1], 3600);
    EXPECT_EQ(spring.hourlySeconds[2], 0);
    EXPECT_EQ(spring.hourlySeconds[3], 3600);
    EXPECT_EQ(spring.totalSeconds, 7200);
    const MacScreenTimeDay autumn =
        MacScreenTime::summarize({dayRecord("a.app", "2026-11-01T00:30:00-04:00", "2026-11-01T02:30:00-05:00")},
                                 at("2026-11-01T00:00:00-04:00"), at("2026-11-02T00:00:00-05:00"), newYork, noApps);
    EXPECT_EQ(autumn.hourlySeconds[0], 1800);
    // Three real hours in all, two of them reading 01:00 on the clock. An hour can therefore hold
    // more than 3600 seconds, so do not cap it there.
    EXPECT_EQ(autumn.hourlySeconds[1], 7200);
    EXPECT_EQ(autumn.hourlySeconds[2], 1800);
}

TEST(ScreenTimeDays, HourPiecesAndTheirLimit) {
    using Pieces = std::vector<std::pair<int, double>>;
    // 10:15 to 11:00 is 2700 seconds, then a full hour, then 12:00 to 12:45 is 2700 again.
    EXPECT_EQ(MacScreenTime::hourPieces(utc, t("2026-06-01T10:15:00Z"), t("2026-06-01T12:45:00Z")),
              (Pieces{{10, 2700}, {11, 3600}, {12, 2700}}));
    EXPECT_EQ(MacScreenTime::hourPieces(utc, 10, 10), Pieces{});
    const auto long_ = MacScreenTime::hourPieces(utc, t("2026-06-01T00:00:00Z"), t("2026-06-05T00:00:00Z"));
    // Four days would be 96 pieces, but the cutting stops at 64. The last one is number 63 counted
    // from zero, and 63 - 48 = 15 is its hour.
    EXPECT_EQ(long_.size(), 64u);
    EXPECT_EQ(long_.back(), (std::pair<int, double>{15, 3600}));
}

TEST(ScreenTimeDays, MergedSpansJoinWhenTheyTouch) {
    // The input need not be sorted. The span from 2.5 to 2.7 lies inside one that ends at 3 and
    // must not pull that end back; the same holds for 8 to 8.5 within 7 to 9.
    EXPECT_EQ(MacScreenTime::mergeSpans({{5, 6}, {1, 2}, {2, 3}, {2.5, 2.7}, {7, 9}, {8, 8.5}}),
              (std::vector<Span>{{1, 3}, {5, 6}, {7, 9}}));
}

TEST(ScreenTimeDays, TopAppsAndTheAverage) {
    MacScreenTimeDay day;
    day.apps = {{"a", 50}, {"b", 40}, {"c", 30}, {"d", 20}, {"e", 10}};
    const auto top = day.top(3);
    EXPECT_EQ(top.shown.size(), 3u);
    EXPECT_EQ(top.restCount, 2);
    // What is not shown is summed up: d and e, 20 + 10.
    EXPECT_EQ(top.restSeconds, 30);
    // A negative count shows nothing and puts all five in the rest, 150 seconds. A count above the
    // size leaves no rest.
    const auto none_ = day.top(-1);
    EXPECT_TRUE(none_.shown.empty());
    EXPECT_EQ(none_.restCount, 5);
    EXPECT_EQ(none_.restSeconds, 150);
    EXPECT_EQ(day.top(9).restCount, 0);

    MacScreenTimeDay used;
    used.apps = {{"a", 1}};
    used.totalSeconds = 100;
    MacScreenTimeDay other = used;
    other.totalSeconds = 300;
    // (100 + 300) / 2: the empty day between them is not counted, or the average would be about
    // 133. With no used day at all there is no average, rather than zero.
    EXPECT_EQ(MacScreenTime::dailyAverage({used, MacScreenTimeDay{}, other}), 200);
    EXPECT_EQ(MacScreenTime::dailyAverage({MacScreenTimeDay{}}), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
