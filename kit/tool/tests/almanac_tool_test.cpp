/*
 * Runs the almanac and sky commands as a child process and compares what they print with fixed
 * days, zones and places. Where several calendars in the program work out the same thing, such as
 * when a day starts, they are also called directly and must agree to the second. Zones that a
 * stock zoneinfo does not have are compiled first into a temporary folder, which the child then
 * reads through TZDIR. Expected times are written as literal instants or clock readings, so the
 * tests do not repeat the sums that they check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/almanac/calendar_progress.h"
#include "kit/almanac/local_day.h"
#include "kit/almanac/year_dots.h"
#include "kit/dev/activity/dev_tool.h"
#include "kit/shared/day_stamp.h"
#include "kit/timers/gregorian_calendar.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "platform/calendar/calendar.h"
#include "platform/calendar/ics_calendar.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/tests/zoneinfo_fixture.h"
#include "platform/foundation/time_zone_factory.h"

namespace pellucor::kit {
namespace {

using platform::Date;

// The overrides go on top of the environment that DevTool builds, so a test names just the
// variables it is about, such as TZDIR or LANG.
DevToolRun almanacRun(const std::vector<std::string>& arguments, const DevTool::Overrides& overrides = {}) {
    return runPellucor(arguments, DevTool::environment(overrides));
}

// Looks for a piece of the output, since the commands print much that a test does not care about.
// A text that has to be a whole line carries its own line break at the end.
bool almanacPrinted(const DevToolRun& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
}

// 2025-07-01 00:00 in Fixture/Town, 4:15 ahead in summer: 2025-06-30 19:45 UTC.
constexpr double townMidnight = 1751312700;

// Takes one zone through each calendar in turn, then through the tool. Midnight at an offset of
// 4:15 falls on a quarter hour in UTC, so code that rounds offsets to whole hours gives another
// instant.
TEST(AlmanacToolTest, AZoneOnlyTheSystemKnowsReadsAlikeInEveryCalendar) {
    platform::testing::ZoneinfoFixture fixture;
    if (!fixture.compiled()) GTEST_SKIP() << "zic is not installed";
    const std::string town = "Fixture/Town";
    // Noon is 12 hours into the day, well clear of both ends, so the start of day found from it
    // has to be worked out and cannot be the input handed back.
    const Date noon = Date::fromUnixTime(townMidnight + 12 * 3600);

    // The two sides of the boundary: 19:45:00 UTC is already 1 July in the town, and 19:44:59 is
    // still 30 June. A day includes its first second.
    EXPECT_EQ(DayStamp::string(Date::fromUnixTime(townMidnight), DayCalendar{town}), "2025-07-01");
    EXPECT_EQ(DayStamp::string(Date::fromUnixTime(townMidnight - 1), DayCalendar{town}), "2025-06-30");
    EXPECT_EQ(DayStamp::date("2025-07-01", DayCalendar{town})->unixTime(), townMidnight);
    GregorianCalendar timers(DayCalendar{town});
    EXPECT_EQ(timers.startOfDay(noon)->unixTime(), townMidnight);
    EXPECT_EQ(LocalDay::containing(noon, town)->start.unixTime(), townMidnight);
    platform::Calendar screenTime(platform::Calendar::Identifier::gregorian, town, "en_US");
    EXPECT_EQ(screenTime.startOfDay(noon).unixTime(), townMidnight);
    // The event's times have neither a Z nor a TZID, so they float: 00:00 means midnight in the
    // zone the reader passes in. Read as UTC, the event would start 4 hours 15 minutes after
    // townMidnight.
    auto ics = platform::IcsCalendar::parse(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\n"
        "DTSTART:20250701T000000\r\nDTEND:20250701T010000\r\n"
        "SUMMARY:Floating\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        "Fixture");
    ASSERT_NE(ics, nullptr);
    // The window reaches a day to each side of the expected start, so an event put at a wrong
    // offset is still found and fails on its time, not on the count.
    const auto events = ics->occurrences(platform::DateInterval{Date::fromUnixTime(townMidnight - 86400),
                                                                Date::fromUnixTime(townMidnight + 86400)},
                                         {.timeZone = town})
                            .events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].startDate->unixTime(), townMidnight);

    // The tool at 10°N 40°E: the Sun rises at 03:02 UTC.
    auto sky = almanacRun({"sky", "--zone", town, "--date", "2025-07-01", "--lat", "10", "--lon", "40"},
                          {{"TZDIR", fixture.folder()}});
    EXPECT_EQ(sky.status, 0) << sky.errors;
    // 03:02 UTC plus 4:15 is 07:17, and 19:59 in the town is 15:44 UTC. The line break in the text
    // makes sure that nothing follows the sunset.
    EXPECT_TRUE(almanacPrinted(sky, "Sun         07:17 – 19:59\n")) << sky.output;
    // TZDIR replaces the system's zoneinfo for the child. A zone that is common elsewhere but not
    // in the fixture's folder is therefore a usage error, and is not looked up in some other
    // source.
    auto unknown = almanacRun({"sky", "--zone", "Europe/London"}, {{"TZDIR", fixture.folder()}});
    EXPECT_EQ(unknown.status, exitUsage);
    // The zone's place is in that zoneinfo's own table.
    std::ofstream(fixture.folder() + "/zone.tab") << "# code\tcoordinates\tTZ\nXX\t+1000+04000\tFixture/Town\n";
    // With no --lat and --lon the place has to come from the table just written, where +1000+04000
    // is degrees and minutes: 10°00' north, 40°00' east. Those are the coordinates given by hand
    // before, so the Sun's times must come out the same.
    auto placed = almanacRun({"sky", "--zone", town, "--date", "2025-07-01"}, {{"TZDIR", fixture.folder()}});
    EXPECT_EQ(placed.status, 0) << placed.errors;
    EXPECT_TRUE(almanacPrinted(placed, "Place       10.000, 40.000 (Fixture/Town)\n")) << placed.output;
    EXPECT_TRUE(almanacPrinted(placed, "Sun         07:17 – 19:59\n")) << placed.output;
    // A link's name has the place of the zone it links to.
    ASSERT_EQ(::symlink("Town", (fixture.folder() + "/Fixture/Link").c_str()), 0);
    // The table has no row for Fixture/Link, so the place is found through the symbolic link to
    // Town. The name printed stays the one that was asked for.
    auto linked = almanacRun({"sky", "--zone", "Fixture/Link", "--date", "2025-07-01"}, {{"TZDIR", fixture.folder()}});
    EXPECT_EQ(linked.status, 0) << linked.errors;
    EXPECT_TRUE(almanacPrinted(linked, "Place       10.000, 40.000 (Fixture/Link)\n")) << linked.output;
    // Daylight time goes on past 2099, by the zone's last rule.
    auto later = almanacRun({"sky", "--zone", town, "--date", "2150-07-01"}, {{"TZDIR", fixture.folder()}});
    EXPECT_EQ(later.status, 0) << later.errors;
    // At the summer offset of 4:15 these are 03:03 and 15:45 UTC. A reader that stopped applying
    // the rule after some last year would print both times without the daylight saving.
    EXPECT_TRUE(almanacPrinted(later, "Sun         07:18 – 20:00\n")) << later.output;
}

// A zone of leap seconds is read as the zone it counts them in; one away
// from the zoneinfo says why it is not read.
TEST(AlmanacToolTest, ATZOfLeapSecondsIsItsZone) {
    platform::testing::ZoneinfoFixture fixture;
    if (!fixture.compiled()) GTEST_SKIP() << "zic is not installed";
    const platform::testing::TemporaryFolder folder;
    // The leap second table that zic takes with -L, here with one added second. Files compiled
    // with it count that second in their times, unlike the usual ones.
    std::ofstream(folder / "leapseconds") << "Leap 2016 Dec 31 23:59:60 + S\n";
    ASSERT_TRUE(fixture.compile(platform::testing::ZoneinfoFixture::townZone, "right",
                                "-L '" + (folder / "leapseconds") + "'"));
    // The copy has the same bytes but lies outside the folder TZDIR names, so nothing in its path
    // leads back to the zone without leap seconds. The quotes keep a path with spaces in one piece
    // for the shell.
    ASSERT_EQ(std::system(("cp '" + fixture.folder() + "/right/Fixture/Town' '" + (folder / "copy") + "'").c_str()), 0);
    const std::vector<std::string> sky = {"sky", "--date", "2025-07-01", "--lat", "10", "--lon", "40"};
    auto right = almanacRun(sky, {{"TZDIR", fixture.folder()}, {"TZ", "right/Fixture/Town"}});
    // The errors must be empty, so the zone under right/ is taken without a warning and gives the
    // same times as Fixture/Town does.
    EXPECT_EQ(right.errors, "");
    EXPECT_TRUE(almanacPrinted(right, "Sun         07:17 – 19:59\n")) << right.output;
    // A colon and an absolute path make TZ name a file instead of a zone. This case checks the
    // reason given on the error stream.
    auto copy = almanacRun(sky, {{"TZDIR", fixture.folder()}, {"TZ", ":" + (folder / "copy")}});
    EXPECT_THAT(copy.errors, ::testing::HasSubstr("is a zone file that counts leap seconds")) << copy.errors;
}

// With no coordinates given, the place too comes from the zone. Solar noon at 12:40 is halfway
// between 06:02 and 19:18; a zoneinfo that still had daylight time for this year would put the
// three times an hour later.
TEST(AlmanacToolTest, MexicoCityHasNoDaylightTimeIn2025) {
    auto sky = almanacRun({"sky", "--zone", "America/Mexico_City", "--date", "2025-07-01"});
    EXPECT_EQ(sky.status, 0) << sky.errors;
    EXPECT_TRUE(almanacPrinted(sky, "Sun         06:02 – 19:18\n")) << sky.output;
    EXPECT_TRUE(almanacPrinted(sky, "Solar noon  12:40\n")) << sky.output;
}

// A day whose midnight happens twice starts at the first; one whose
// midnight is skipped starts at 01:00. Every calendar agrees.
TEST(AlmanacToolTest, ADayStartsAtItsFirstMidnight) {
    // The instant is any moment of the day, start and end are the bounds expected for it. End
    // minus start is 90000 seconds, 25 hours, where the clock goes back, and 82800, 23 hours,
    // where it goes forward.
    struct Case {
        const char* zone;
        const char* day;
        double instant;
        double start;
        double end;
        const char* hour;
        // The day's place in its year, as the progress and the dots count it.
        int dayOfYear;
    };
    // The first two rows read 00:30 on the clock but lie 1800 and 5400 seconds after the same
    // start, hence hours 1 and 2. In Santiago 28800 seconds have passed at 09:00, as the day began
    // at 01:00: eight full hours, so hour 9. The day of the year counts 29 February: 3 November
    // 2024 is 305 + 3 = 308.
    const Case cases[] = {
        {"America/Havana", "2025-11-02", 1762057800, 1762056000, 1762146000, "Hour 1 of 25", 306},  // 00:30 CDT
        {"America/Havana", "2025-11-02", 1762061400, 1762056000, 1762146000, "Hour 2 of 25", 306},  // 00:30 CST
        {"America/Havana", "2024-11-03", 1730608200, 1730606400, 1730696400, "Hour 1 of 25", 308},  // 00:30 CDT
        {"Asia/Amman", "2021-10-29", 1635456600, 1635454800, 1635544800, "Hour 1 of 25", 302},      // 00:30 EEST
        {"Atlantic/Azores", "2025-10-26", 1761438600, 1761436800, 1761526800, "Hour 1 of 25", 299},
        {"Atlantic/Azores", "2025-10-26", 1761442200, 1761436800, 1761526800, "Hour 2 of 25", 299},
        {"America/Santiago", "2025-09-07", 1757246400, 1757217600, 1757300400, "Hour 9 of 23", 250},  // 09:00
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.zone) + " " + std::to_string(each.instant));
        const Date instant = Date::fromUnixTime(each.instant);
        // The result is optional, and the checks below dereference it, so the test stops here if
        // the zone did not load.
        const auto local = LocalDay::containing(instant, each.zone);
        ASSERT_TRUE(local);
        EXPECT_EQ(local->start.unixTime(), each.start);
        EXPECT_EQ(local->end.unixTime(), each.end);
        auto calendar = platform::TimeZoneFactory::gregorian(each.zone, icu::Locale("en_US"));
        EXPECT_EQ(CalendarProgress(CalendarProgress::Period::day, instant, *calendar).positionText(), each.hour);
        // The progress and the dots count days separately. Both must give the same number in
        // either of the repeated hours, so a count taken from elapsed hours would not do.
        EXPECT_EQ(CalendarProgress(CalendarProgress::Period::year, instant, *calendar).ordinal, each.dayOfYear);
        EXPECT_EQ(YearDots(instant, *calendar).today, each.dayOfYear);
        EXPECT_EQ(DayStamp::date(each.day, DayCalendar{each.zone})->unixTime(), each.start);
        EXPECT_EQ(GregorianCalendar(DayCalendar{each.zone}).startOfDay(instant)->unixTime(), each.start);
        const platform::Calendar screenTime(platform::Calendar::Identifier::gregorian, each.zone, "en_US");
        EXPECT_EQ(screenTime.startOfDay(instant).unixTime(), each.start);
    }
    auto almanac = almanacRun({"almanac", "--zone", "America/Havana", "--date", "2025-11-02"});
    EXPECT_TRUE(almanacPrinted(almanac, "Hour 1 of 25, 25 hours left")) << almanac.output;
    EXPECT_TRUE(almanacPrinted(almanac, "Day 306 of 365, 59 days left")) << almanac.output;
    // Yesterday is asked for just before today's start.
    auto sky = almanacRun({"sky", "--zone", "Atlantic/Azores", "--date", "2025-10-26"});
    // Going back a fixed 24 hours from a late moment of a 25 hour day can land in the same day.
    // The day would then be compared with itself and look unchanged.
    EXPECT_EQ(sky.output.find("Same as yesterday"), std::string::npos) << sky.output;
}

// An empty LC_ALL is passed over, as the C library does.
TEST(AlmanacToolTest, AnEmptyLocaleVariableLeavesTheRealOne) {
    // LC_ALL comes before LC_MESSAGES and LC_MESSAGES before LANG, so the first must be empty and
    // the second without a value for LANG to decide.
    auto german = almanacRun({"almanac", "--zone", "UTC", "--date", "2025-07-01"},
                             {{"LC_ALL", ""}, {"LC_MESSAGES", std::nullopt}, {"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(german.status, 0) << german.errors;
    EXPECT_TRUE(almanacPrinted(german, "Juli")) << german.output;
    EXPECT_FALSE(almanacPrinted(german, "July")) << german.output;
}

TEST(AlmanacToolTest, CityQueriesAndZonesAtTheCommandLine) {
    // A query is printed on one line, whatever it holds; so is a zone or a date in an error.
    auto split = almanacRun({"almanac", "--zone", "UTC", "--city", "Lon\ndon\x1b"});
    // The line break and the escape character come out as the four visible characters \x0a and
    // \x1b, so a query can neither start a second row nor send codes to the terminal.
    EXPECT_TRUE(almanacPrinted(split, "City\tnone for Lon\\x0adon\\x1b\n")) << split.output;
    // The bytes FF and FE occur nowhere in valid UTF-8, so they are escaped one by one instead of
    // being dropped or replaced.
    auto bytes = almanacRun({"almanac", "--zone", "UTC", "--city", "\xff\xfe"});
    EXPECT_TRUE(almanacPrinted(bytes, "City\tnone for \\xff\\xfe\n")) << bytes.output;
    auto zone = almanacRun({"almanac", "--zone", "Europe/London\nX"});
    EXPECT_EQ(zone.status, exitUsage);
    EXPECT_TRUE(zone.errors.starts_with("pellucor: unknown time zone \"Europe/London\\x0aX\"; usage:")) << zone.errors;
    auto date = almanacRun({"sky", "--date", "2025-07-0\xff", "--lat", "0", "--lon", "0"});
    EXPECT_TRUE(date.errors.starts_with("pellucor: --date takes a day as YYYY-MM-DD, not \"2025-07-0\\xff\""))
        << date.errors;
    // South of nothing: the equator.
    auto equator = almanacRun({"sky", "--zone", "UTC", "--lat", "-0", "--lon", "-0.0001"});
    // Formatting -0 or -0.0001 to three decimals would by itself give -0.000. The sign has to go
    // after rounding, not before.
    EXPECT_TRUE(almanacPrinted(equator, "Place       0.000, 0.000 (UTC)\n")) << equator.output;
    // Letters without a mark to strip fold like the rest.
    for (const char* query : {"tromso", "TROMSØ", "wroclaw", "Wrocław"}) {
        // The letters ø and ł do not decompose into a base letter and a mark in Unicode, so
        // removing marks leaves them as they are and they need a mapping of their own. The
        // expected text stops before that letter, and one check serves the queries for both
        // cities.
        auto found = almanacRun({"almanac", "--zone", "UTC", "--city", query});
        EXPECT_TRUE(almanacPrinted(found, "City\tTroms") || almanacPrinted(found, "City\tWroc")) << query << "\n"
                                                                                                 << found.output;
    }
    for (const char* command : {"almanac", "sky"}) {
        auto empty = almanacRun({command, "--zone", ""});
        EXPECT_EQ(empty.status, exitUsage) << command;
        // The whole error is compared, for both commands: an empty zone is refused as an option
        // without a value, and is not taken as a request for the machine's own zone.
        EXPECT_EQ(empty.errors, "pellucor: option '--zone' has an empty value\n");
    }
}

TEST(AlmanacToolTest, TheWordOfTheDayWithItsMeaning) {
    const std::string wordnet = std::string(PELLUCOR_SYSTEM_FIXTURES) + "/../almanac/tests/fixtures/wordnet";
    // The date decides the word, so 1 July gives haiku with and without a dictionary. What
    // WNSEARCHDIR points at changes only what is said after the word.
    auto found = almanacRun({"almanac", "--zone", "UTC", "--date", "2025-07-01"}, {{"WNSEARCHDIR", wordnet}});
    EXPECT_TRUE(almanacPrinted(found, "Word\thaiku: noun, An epigrammatic Japanese verse form of three short lines\n"))
        << found.output;
    // The fixture's dictionary lacks the word of 2 July. That is told apart from having no
    // dictionary at all, which the next run covers.
    auto missing = almanacRun({"almanac", "--zone", "UTC", "--date", "2025-07-02"}, {{"WNSEARCHDIR", wordnet}});
    EXPECT_TRUE(almanacPrinted(missing, ", not in the dictionary\n")) << missing.output;
    auto none = almanacRun({"almanac", "--zone", "UTC", "--date", "2025-07-01"}, {{"WNSEARCHDIR", "/nonexistent"}});
    EXPECT_TRUE(almanacPrinted(none, "Word\thaiku, no dictionary\n")) << none.output;
    // JSON tells the two apart too.
    for (const auto& [folder, hasDictionary] :
         {std::pair{wordnet, true}, std::pair{std::string("/nonexistent"), false}}) {
        auto json =
            almanacRun({"--json", "almanac", "--zone", "UTC", "--date", "2025-07-02"}, {{"WNSEARCHDIR", folder}});
        const auto word = nlohmann::json::parse(json.output)["word"];
        EXPECT_EQ(word["hasDictionary"], hasDictionary) << folder;
        // The definition is null in both cases, so a reader of the JSON needs hasDictionary to
        // know which of the two it is.
        EXPECT_TRUE(word["definition"].is_null()) << folder;
    }
}

}  // namespace
}  // namespace pellucor::kit
