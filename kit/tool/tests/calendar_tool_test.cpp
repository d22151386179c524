/*
 * Runs the month and agenda commands as a child process over folders of .ics files and compares
 * the printed text and JSON. One helper pins the child's zone, locale and data folder, since each
 * of them changes what is printed. The month tests use fixed dates; the agenda depends on the
 * current time, so its test writes events around the moment it runs. The later tests cover input
 * that is refused, folders that are not there, and calendars that are read only in part.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_tool.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"

namespace pellucor::kit {
namespace {

const std::string fixtures = std::string(PELLUCOR_TOOL_FIXTURES) + "/calendars";

// By default the data folder does not exist, so a test that forgets --calendar-folder finds no
// calendars instead of the user's own.
DevToolRun pellucor(std::vector<std::string> arguments, const std::string& zone = "America/New_York",
                    const std::string& dataHome = "/nonexistent") {
    // The child's zone, locale and data folder are the test's, never the machine's.
    return runPellucor(
        arguments,
        DevTool::environment(
            {{"TZ", zone}, {"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}, {"XDG_DATA_HOME", dataHome}}));
}

TEST(CalendarTool, MonthPrintsTheGridWithADotOnDaysWithEvents) {
    auto month = pellucor({"month", "2026-04", "--calendar-folder", fixtures});
    EXPECT_EQ(month.status, 0) << month.errors;
    // Stand-up on Mondays and Wednesdays from the 6th, six times; the
    // offsite on the 24th and 25th; the cancelled event shows nothing.
    EXPECT_EQ(month.output,
              "April 2026\n"
              "  S   M   T   W   T   F   S\n"
              "              1   2   3   4\n"
              "  5   6\u2022  7   8\u2022  9  10  11\n"
              " 12  13\u2022 14  15\u2022 16  17  18\n"
              " 19  20\u2022 21  22\u2022 23  24\u2022 25\u2022\n"
              " 26  27  28  29  30\n");
}

TEST(CalendarTool, AgendaWordsCountdownsTimesPlacesAndLinksAsPlainText) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "calendar-tool-agenda";
    // The folder's name is the same in each run, so files left by a run that stopped early are
    // removed first. Otherwise their events would be listed too.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // Writes a time in the iCalendar form for UTC, with the closing Z. The events are then the
    // same instants in whichever zone the child is given.
    auto stamp = [](std::time_t t) {
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", std::gmtime(&t));
        return std::string(text);
    };
    // The first event began 10 minutes ago and ends in 20; the second begins in 25 minutes. One is
    // therefore under way and the other still to come, and a run that takes a few seconds does not
    // change that.
    std::ofstream(folder / "work.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Work\r\n"
                                          "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Running \x1b[31mred\r\nDTSTART:"
                                       << stamp(now - 600) << "\r\nDTEND:" << stamp(now + 1200)
                                       << "\r\nLOCATION:Room 4\r\nDESCRIPTION:join "
                                          "https://meet.google.com/abc-defg-hij\r\nEND:VEVENT\r\n"
                                          "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Soon\r\nDTSTART:"
                                       << stamp(now + 1500) << "\r\nDTEND:" << stamp(now + 3000)
                                       << "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // A zone where it is about noon now, so that both events fall today.
    const int hour = std::gmtime(&now)->tm_hour;
    // The signs of the Etc zones are reversed: Etc/GMT+8 is 8 hours behind UTC. At 20:xx UTC that
    // zone reads 12:xx, and at 03:xx UTC it is Etc/GMT-9 that does. Hours 0 to 23 need Etc/GMT-12
    // to Etc/GMT+11, which exist.
    const std::string zone =
        hour >= 12 ? "Etc/GMT+" + std::to_string(hour - 12) : "Etc/GMT-" + std::to_string(12 - hour);
    auto agenda = pellucor({"agenda", "--days", "2", "--calendar-folder", folder.string()}, zone);
    EXPECT_EQ(agenda.status, 0) << agenda.errors;
    // The escape character in the title became a space, which with the space already there makes
    // two. The rest of the colour code stays as harmless text.
    EXPECT_TRUE(agenda.output.starts_with("Today \u00b7 2 events\n  Running  [31mred  Now \u00b7 until "))
        << agenda.output;
    // The meeting link comes out of the event's description, and the description's other words are
    // not printed.
    EXPECT_NE(agenda.output.find(" \u00b7 Room 4  Google Meet https://meet.google.com/abc-defg-hij\n"),
              std::string::npos);
    // The child reads the clock after the test did, so slightly less than 1500 seconds are left.
    // It must still say 25 minutes, so the part of a minute is not simply cut off. A day without
    // events keeps its heading.
    EXPECT_NE(agenda.output.find("\n  Soon  in 25 min\nTomorrow \u00b7 No events\n"), std::string::npos);
    EXPECT_EQ(agenda.output.find('\x1b'), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(CalendarTool, BadArgumentsAndMissingFolders) {
    EXPECT_EQ(pellucor({"agenda", "--days", "0", "--calendar-folder", fixtures}).status, exitUsage);
    // The number has to be the whole argument: reading the 8 and ignoring the x would let a typing
    // error pass.
    EXPECT_EQ(pellucor({"agenda", "--days", "8x", "--calendar-folder", fixtures}).status, exitUsage);
    // A month above 12 is refused, and so is the year 0, in its first month as in its last.
    for (const char* month : {"2026-13", "0000-01", "0000-12"})
        EXPECT_EQ(pellucor({"month", month, "--calendar-folder", fixtures}).status, exitUsage) << month;
    // The first year's months are headed with the year as asked for.
    auto first = pellucor({"month", "0001-01", "--calendar-folder", fixtures});
    EXPECT_EQ(first.status, 0) << first.errors;
    // The year keeps its four digits, and just the heading is compared here.
    EXPECT_TRUE(first.output.starts_with("January 0001\n")) << first.output;
    EXPECT_EQ(pellucor({"month", "2026-04", "2026-05", "--calendar-folder", fixtures}).status, exitUsage);
    auto missing = pellucor({"agenda", "--calendar-folder", fixtures + "/none"});
    // A folder named on the command line must exist, so this is a failure. The default folder may
    // be missing, which gives empty days and a notice instead.
    EXPECT_EQ(missing.status, exitFailure);
    EXPECT_NE(missing.errors.find("no calendar folder"), std::string::npos);
}

TEST(CalendarTool, BeforeAnyCalendarFolderExistsTheDaysAndTheGridAreEmptyAndSayWhereCalendarsAreRead) {
    const auto home = std::filesystem::path(testing::TempDir()) / "calendar-tool-new-machine";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    // The data folder exists but has no pellucor/calendars in it, as before first use. The notice
    // names the full path, so it is built from the folder the child is given.
    const std::string notice = "no calendars yet: they are read from " + home.string() +
                               "/pellucor/calendars (.ics files); --calendar-folder DIR reads another folder\n";
    auto month = pellucor({"month", "2026-04"}, "America/New_York", home.string());
    EXPECT_EQ(month.status, 0) << month.errors;
    EXPECT_EQ(month.output,
              "April 2026\n"
              "  S   M   T   W   T   F   S\n"
              "              1   2   3   4\n"
              "  5   6   7   8   9  10  11\n"
              " 12  13  14  15  16  17  18\n"
              " 19  20  21  22  23  24  25\n"
              " 26  27  28  29  30\n" +
                  notice);
    auto agenda = pellucor({"agenda", "--days", "2"}, "America/New_York", home.string());
    EXPECT_EQ(agenda.status, 0) << agenda.errors;
    // The notice comes once, after the last day, and the status is still success.
    EXPECT_EQ(agenda.output, "Today \u00b7 No events\nTomorrow \u00b7 No events\n" + notice);
    auto json = nlohmann::json::parse(pellucor({"--json", "agenda", "--days", "1"}, "UTC", home.string()).output);
    // In JSON the notice is a field of its own, without the line break that ends it in the text.
    EXPECT_EQ(json["notice"], notice.substr(0, notice.size() - 1));
}

TEST(CalendarTool, WhatABoundLeavesOutIsNamed) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "calendar-tool-busy";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // More occurrences in the month than one read takes (one cap over the
    // calendars, the other file's one event in it): the series cut is
    // named, with from when, in text and in JSON; so are the files that
    // could not be read, or only in part.
    std::ofstream(folder / "busy.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:m\r\nSUMMARY:m\r\n"
                                          "DTSTART:20260401T000000Z\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\n"
                                          "END:VCALENDAR\r\n";
    // The file stops in the middle of a property name. Its first event is complete and is used;
    // the second never ends, so the file counts as read in part.
    std::ofstream(folder / "cut.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:w\r\nSUMMARY:w\r\n"
                                         "DTSTART:20260402T000000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:c\r\nDTST";
    std::ofstream(folder / "notes.ics") << "not a calendar";
    auto month = pellucor({"month", "2026-04", "--calendar-folder", folder.string()}, "UTC");
    EXPECT_EQ(month.status, 0) << month.errors;
    // The series gives one occurrence a minute from 1 April 00:00. Up to 14 April 21:18 that is 13
    // × 1440 + 1279 = 19999, and the single event of cut.ics makes 20000, so 21:19 is the first
    // left out. The time has a narrow no-break space before PM, which an ordinary space would not
    // match.
    EXPECT_NE(month.output.find("\nnot shown: 'm' (busy.ics) repeats every minute, from Apr 14, 2026, 9:19\u202fPM on\n"
                                "not read: notes.ics (not a calendar file)\nread in part: cut.ics (cut off)\n"),
              std::string::npos)
        << month.output;
    // A series whose exclusion does not read is shown, and said to be read
    // in part, not left out.
    const auto damaged = std::filesystem::path(testing::TempDir()) / "calendar-tool-damaged";
    std::filesystem::remove_all(damaged);
    std::filesystem::create_directories(damaged);
    std::ofstream(damaged / "bad.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:d\r\nSUMMARY:d\r\n"
                                          "DTSTART:20260401T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\nEXDATE:garbage\r\n"
                                          "END:VEVENT\r\nEND:VCALENDAR\r\n";
    auto damagedMonth = pellucor({"month", "2026-04", "--calendar-folder", damaged.string()}, "UTC");
    // COUNT=2 gives 1 and 2 April, and the 3rd has no dot. The text would also differ if the bad
    // EXDATE had removed a day or the whole series.
    EXPECT_NE(damagedMonth.output.find("  1\u2022  2\u2022  3"), std::string::npos) << damagedMonth.output;
    EXPECT_NE(damagedMonth.output.find("\nread in part: 'd' (bad.ics), whose repeat rule or dates do not read\n"),
              std::string::npos)
        << damagedMonth.output;
    auto json = nlohmann::json::parse(
        pellucor({"--json", "month", "2026-04", "--calendar-folder", folder.string()}, "UTC").output);
    // The files are in order of name here, while the text puts the unread ones first. filesNotRead
    // counts notes.ics alone, since cut.ics was read in part. The whole object is compared, so a
    // field added to leftOut has to be added here.
    EXPECT_EQ(json["leftOut"], nlohmann::json::parse(R"({"eventsFrom": "2026-04-14T21:19:00.000Z", "filesNotRead": 1,
                "series": [{"title": "m", "file": "busy.ics", "from": "2026-04-14T21:19:00.000Z",
                            "why": "'m' (busy.ics) repeats every minute"}],
                "files": [{"file": "cut.ics", "why": "cut off", "readInPart": true},
                          {"file": "notes.ics", "why": "not a calendar file", "readInPart": false}]})"));
}

}  // namespace
}  // namespace pellucor::kit
