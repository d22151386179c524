/*
 * Checks the calendar store from outside: iCalendar text goes in, through addCalendar or as files
 * in a temporary folder, and the events and omissions a read gives are compared with lists worked
 * out by hand. Small builders make the text, and the fixture holds the store, its clock and the
 * folder. The folder tests read one UTC day, 2026-04-10, a Friday, with the store in
 * Europe/Berlin, so the dates in their inputs are chosen around that day. The large tests repeat
 * each read on other clocks and expect the same result, which tells bounds that count work from
 * guards that watch time.
 */
#include "platform/calendar/calendar_store.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "platform/calendar/ics_read_zones.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"

namespace pellucor::platform {
namespace {

// The text must be a moment fromISO8601 can read, since its optional is dereferenced without a
// look.
Date utc(const char* text) { return *Date::fromISO8601(text); }

}  // namespace

// Lets GoogleTest print a cut series in a failed comparison. It is found by argument-dependent
// lookup, so it has to stand in the namespace of StoreLeftOutSeries and not in the unnamed one,
// which is closed before it and opened again after.
void PrintTo(const StoreLeftOutSeries& series, std::ostream* out) {
    *out << "{'" << series.title << "' " << series.file << " reason " << static_cast<int>(series.reason) << " from "
         << (series.from ? series.from->iso8601() : "-") << " period " << series.period << "}";
}

namespace {

// Wraps components in one calendar object. The head goes among the calendar's own properties; an
// empty one leaves the calendar without a name, and its title then comes from the file name or
// from the name given to addCalendar. Head and body must each end in CRLF, because the next line
// is appended straight after them.
std::string ics(const std::string& body, const std::string& head = "X-WR-CALNAME:Work\r\n") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + head + body + "END:VCALENDAR\r\n";
}

// Gives each test a fresh store and, through readDay, a folder that lasts as long as the test.
// Tests that need another clock set it on the store themselves, in place of the one set here.
class CalendarStoreTest : public testing::Test {
  protected:
    // Reads on a clock that stands still: a test never runs out of time.
    void SetUp() override {
        // Fixes the zone in which all-day dates are laid out, so results do not hang on the
        // machine's own. Berlin is two hours ahead of UTC in April: the all-day date 2026-04-10
        // begins at 2026-04-09T22:00:00Z.
        store.setTimeZone("Europe/Berlin");
        store.setReadClock(&still);
    }
    void TearDown() override {
        // The name stays empty in a test that never called readDay, and then there is nothing to
        // remove.
        if (!dayFolder.empty()) std::filesystem::remove_all(dayFolder);
    }
    // For tests that look at the events alone; those that check what was cut call store.read or
    // readDay.
    std::vector<StoreEvent> read(const char* from, const char* to) { return store.events(utc(from), utc(to)); }
    // What a read of 2026-04-10 over a folder of just these files shows, as
    // each title with how many times, and leaves out.
    struct DayRead {
        std::map<std::string, size_t> shown;
        StoreOmissions omissions;
    };
    // Writes the files, loads the folder and reads the day. It may be called many times in one
    // test: the first call makes the folder's name, and the later ones use it again with new
    // contents.
    DayRead readDay(const std::vector<std::pair<std::string, std::string>>& files) {
        // A folder of this test's own: tests run side by side.
        if (dayFolder.empty()) {
            // mkdtemp writes the unique ending over the six X's in place, so the pattern has to be
            // a modifiable string, and dayFolder is set only when the folder was made.
            std::string pattern = (std::filesystem::path(testing::TempDir()) / "calendar-store-day-XXXXXX").string();
            if (::mkdtemp(pattern.data())) dayFolder = pattern;
        }
        const std::filesystem::path folder = dayFolder;
        // The folder is emptied by removing and remaking it, so no file of an earlier case can
        // show up in the next one's read.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& [name, text] : files)
            std::ofstream(folder / name) << text;
        store.loadFolder(folder.string());
        auto read = store.read(utc("2026-04-10T00:00:00Z"), utc("2026-04-11T00:00:00Z"));
        DayRead out{{}, std::move(read.omissions)};
        // Events are counted by title, so two series of one title add up in one entry, and an
        // event with no title is counted under the empty string.
        for (const auto& event : read.events)
            ++out.shown[event.title().value_or("")];
        return out;
    }
    // Declared before the store: members are destroyed in reverse order, so the clock whose
    // address SetUp hands over outlives the store.
    VirtualClock still;
    CalendarStore store;
    std::string dayFolder;
};

// The series starts on Monday 6 April at 09:30 in Berlin, which is 07:30 UTC. Of the five weekdays
// in the span, the 8th is excluded and the 9th is replaced by the second VEVENT, which has the
// same UID and names the occurrence it moves by RECURRENCE-ID. That leaves four events, the moved
// one at 11:00 in Berlin, or 09:00 UTC.
TEST_F(CalendarStoreTest, RepeatingEventsAreExpandedOverTheSpanWithExceptionsAndMovedOccurrences) {
    ASSERT_TRUE(store.addCalendar(ics("BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Stand-up\r\n"
                                      "DTSTART;TZID=Europe/Berlin:20260406T093000\r\nDTEND;TZID=Europe/Berlin:"
                                      "20260406T094500\r\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\r\n"
                                      "EXDATE;TZID=Europe/Berlin:20260408T093000\r\nEND:VEVENT\r\n"
                                      "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Stand-up (late)\r\n"
                                      "RECURRENCE-ID;TZID=Europe/Berlin:20260409T093000\r\n"
                                      "DTSTART;TZID=Europe/Berlin:20260409T110000\r\nDTEND;TZID=Europe/Berlin:"
                                      "20260409T111500\r\nEND:VEVENT\r\n",
                                      "X-WR-CALNAME:Work\r\nX-APPLE-CALENDAR-COLOR:#FF8000\r\n"),
                                  "fallback"));
    auto events = read("2026-04-06T00:00:00Z", "2026-04-11T00:00:00Z");
    std::vector<std::pair<std::string, Date>> seen;
    for (const auto& event : events)
        seen.emplace_back(*event.title(), *event.startDate);
    // The comparison sorts by start and so does not depend on the order the store gives. The
    // checks on events[0] below do not either, as the moved occurrence also lasts 15 minutes, or
    // 900 seconds, and shares the calendar and UID.
    std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, Date>>{{"Stand-up", utc("2026-04-06T07:30:00Z")},
                                                               {"Stand-up", utc("2026-04-07T07:30:00Z")},
                                                               {"Stand-up (late)", utc("2026-04-09T09:00:00Z")},
                                                               {"Stand-up", utc("2026-04-10T07:30:00Z")}}));
    EXPECT_EQ(*events[0].endDate - *events[0].startDate, 900.0);
    EXPECT_EQ(events[0].calendar->title, "Work");
    // The hex pairs of #FF8000 are 255, 128 and 0, each divided by 255.
    EXPECT_EQ(events[0].calendar->color, (StoreColor{1.0, 128 / 255.0, 0.0, true}));
    EXPECT_EQ(events[0].calendarItemIdentifier, "standup");
}

// The end date of an all-day event is exclusive: DTEND 13 April means the event ends as that day
// begins in Berlin, at 22:00 UTC on the 12th. A read of the 12th alone still finds it, although it
// began two days earlier.
TEST_F(CalendarStoreTest, AllDayDatesStatusAttendeesAndTextFields) {
    // Written in another case than the address in the ATTENDEE line, so the match that marks the
    // current user has to ignore case.
    store.setCurrentUserAddresses({"Me@Example.com"});
    ASSERT_TRUE(store.addCalendar(ics("BEGIN:VEVENT\r\nUID:trip\r\nSUMMARY:Trip\\, north\r\n"
                                      "DTSTART;VALUE=DATE:20260410\r\nDTEND;VALUE=DATE:20260413\r\n"
                                      "STATUS:CANCELLED\r\nLOCATION:Oslo\r\nDESCRIPTION:line one\\nline two\r\n"
                                      "URL:https://example.com/trip\r\n"
                                      "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.com\r\n"
                                      "ATTENDEE;PARTSTAT=ACCEPTED:mailto:other@example.com\r\nEND:VEVENT\r\n",
                                      "COLOR:teal\r\n"),
                                  "Home"));
    auto events = read("2026-04-12T00:00:00Z", "2026-04-13T00:00:00Z");
    ASSERT_EQ(events.size(), 1u);
    const auto& trip = events[0];
    EXPECT_TRUE(trip.isAllDay);
    EXPECT_EQ(trip.startDate, utc("2026-04-09T22:00:00Z"));
    EXPECT_EQ(trip.endDate, utc("2026-04-12T22:00:00Z"));
    EXPECT_EQ(trip.title(), "Trip, north");
    EXPECT_EQ(trip.notes(), "line one\nline two");
    EXPECT_EQ(trip.url(), "https://example.com/trip");
    EXPECT_EQ(trip.status, EventStatus::canceled);
    ASSERT_EQ(trip.attendees().size(), 2u);
    EXPECT_TRUE(trip.attendees()[0].isCurrentUser);
    EXPECT_EQ(trip.attendees()[0].participantStatus, ParticipantStatus::declined);
    EXPECT_FALSE(trip.attendees()[1].isCurrentUser);
    EXPECT_EQ(trip.calendar->title, "Home");
    ASSERT_TRUE(trip.calendar->color);
    // A colour given by name is kept, so the optional is set, but it has no sRGB value.
    EXPECT_FALSE(trip.calendar->color->inSRGB());
}

TEST_F(CalendarStoreTest, OutsideInputIsBounded) {
    EXPECT_FALSE(store.addCalendar("not a calendar", "x"));
    // The filler alone is as long as the limit, so the calendar lines around it carry the text
    // past it.
    EXPECT_FALSE(store.addCalendar(ics(std::string(IcsLimits::maxBytes, 'x')), "x"));
    // A hundred million seconds are about 1,157 days, so a count begun on 1 January 1990 is used
    // up in early March 1993.
    ASSERT_TRUE(store.addCalendar(ics("BEGIN:VEVENT\r\nUID:flood\r\nSUMMARY:x\r\nDTSTART:19900101T000000Z\r\n"
                                      "DTEND:19900101T000001Z\r\nRRULE:FREQ=SECONDLY;COUNT=100000000\r\n"
                                      "END:VEVENT\r\n"),
                                  "x"));
    // A rule of every second since 1990 is counted to the span, not walked:
    // its count ran out in 1993.
    auto late = store.read(utc("2026-04-01T00:00:00Z"), utc("2026-04-02T00:00:00Z"));
    EXPECT_TRUE(late.events.empty());
    EXPECT_FALSE(late.omissions.any());
    auto early = store.read(utc("1990-01-01T00:00:00Z"), utc("1990-01-02T00:00:00Z"));
    EXPECT_EQ(early.events.size(), IcsLimits::maxOccurrences);
    // The occurrences start one second apart from the beginning of the span, so the first one
    // missing starts as many seconds after it as a read may give occurrences.
    EXPECT_EQ(early.omissions.eventsFrom, utc("1990-01-01T00:00:00Z") + double(IcsLimits::maxOccurrences));
}

// Follows a folder through a load, a look that finds nothing new and a look that finds a new file.
// The notice count shows that a load posts once however many files it reads, and that a look
// without a change posts nothing.
TEST_F(CalendarStoreTest, AFolderOfFilesIsReadAndReadAgainWhenItChanges) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "calendar-store-folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& text) { std::ofstream(folder / name) << text; };
    write("home.ics", ics("BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:A\r\nDTSTART:20260410T080000Z\r\nDTEND:"
                          "20260410T090000Z\r\nEND:VEVENT\r\n",
                          ""));
    write("notes.txt", "ignored");
    // A calendar that is never ended and holds no event: it must not keep home.ics from being
    // read, and adds nothing to the day.
    write("broken.ics", "BEGIN:VCALENDAR\r\ngarbage");
    int notices = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(EKEventStoreChangedNotification, &store,
                                                                 [&](const auto&) { ++notices; });
    EXPECT_GE(store.loadFolder(folder.string()), 1u);
    EXPECT_EQ(notices, 1);
    auto events = read("2026-04-10T00:00:00Z", "2026-04-11T00:00:00Z");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].calendar->title, "home");
    // Has to come before more.ics is written, as it checks the answer for an unchanged folder.
    EXPECT_FALSE(store.reloadFolderIfChanged());
    write("more.ics", ics("BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:B\r\nDTSTART:20260410T100000Z\r\nDTEND:"
                          "20260410T110000Z\r\nEND:VEVENT\r\n"));
    EXPECT_TRUE(store.reloadFolderIfChanged());
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(read("2026-04-10T00:00:00Z", "2026-04-11T00:00:00Z").size(), 2u);
    // The observer's block refers to the local counter, so it is taken off before the counter goes
    // out of scope.
    NotificationCenter::defaultCenter().removeObserver(token);
}

// Two files more than a read takes are written, c000 to c257. The 256 first by name are read, and
// c256 and c257 are counted as left out.
TEST_F(CalendarStoreTest, AFolderOfTooManyFilesIsReadInNameOrderAndSaysHowManyItLeftOut) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "calendar-store-many";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Written last first, so the folder's own order is not the names'.
    for (size_t i = CalendarStore::maxFiles + 2; i-- > 0;) {
        char name[16];
        // The number is padded to three digits so that the order of the names is the order of the
        // numbers; without it c10 would come before c2.
        std::snprintf(name, sizeof name, "c%03zu.ics", i);
        std::ofstream(folder / name) << ics(
            "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:A\r\nDTSTART:20260410T080000Z\r\n"
            "END:VEVENT\r\n",
            "");
    }
    EXPECT_EQ(store.loadFolder(folder.string()), CalendarStore::maxFiles);
    auto read = store.read(utc("2026-04-10T00:00:00Z"), utc("2026-04-11T00:00:00Z"));
    std::set<std::string> titles;
    for (const auto& event : read.events)
        titles.insert(event.calendar->title);
    ASSERT_EQ(titles.size(), CalendarStore::maxFiles);
    EXPECT_EQ(*titles.begin(), "c000");
    EXPECT_EQ(*titles.rbegin(), "c255");
    EXPECT_EQ(read.omissions.filesNotRead, 2u);
    // Files left out are told by their count alone: they do not make the events of the calendars
    // that were read missing from some moment on.
    EXPECT_FALSE(read.omissions.eventsFrom);
}

// A clock whose every look moves it on a millisecond: a read that looks at
// it often enough runs out of time.
class TickingClock final : public Clock {
  public:
    // Goes through uptime(), so a look at either value moves the clock on.
    Date now() const override { return Date(uptime()); }
    double uptime() const override { return seconds_ += 0.001; }

  private:
    // Mutable because the clock's functions are const, yet each look has to leave its mark. Ten
    // thousand looks make ten seconds.
    mutable double seconds_ = 0;
};

// The reading thread's processor time running ten times fast: a machine
// ten times as slow, as the reader's guards see it.
class FastClock final : public Clock {
  public:
    Date now() const override { return Date(uptime()); }
    // Scaling the value scales every difference too: 0.2 seconds of the thread's work look like 2.
    // It is built on the thread's own processor time, so waiting while other threads run does not
    // count.
    double uptime() const override { return 10 * icsThreadTimeClock().uptime(); }
};

// The title serves as the UID as well, so an override written by hand can name its series by
// title, as the one for Moved does. The fields must end in CRLF.
std::string vevent(const std::string& title, const std::string& fields) {
    return "BEGIN:VEVENT\r\nUID:" + title + "\r\nSUMMARY:" + title + "\r\n" + fields + "END:VEVENT\r\n";
}

// Each row of a table is a folder with the exact titles, cut series and file problems its read
// must give. Every row is read twice, on a plain or ticking clock and on the tenfold one, so a
// result that hangs on the machine's speed fails. Most of the text is built up first, as it is too
// long or too regular to write in the table.
TEST_F(CalendarStoreTest, NoRuleShapeHoldsAReadOrHidesTheOtherEventsAndWhatIsLeftOutIsNamed) {
    // A yearly rule whose lists name every month, weekday, hour, minute and second gives a start
    // each second: 365 × 86,400 = 31,536,000 in a common year. That is why the table expects a
    // period of 1 for it, though its frequency is yearly. The lambda is called on the spot and its
    // list of 0 to 59 is used for both minutes and seconds.
    const std::string everyList =
        "FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=MO,TU,WE,TH,FR,SA,SU;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,"
        "13,14,15,16,17,18,19,20,21,22,23;BYMINUTE=" +
        [] {
            std::string list;
            for (int i = 0; i < 60; ++i)
                list += (i ? "," : "") + std::to_string(i);
            return list + ";BYSECOND=" + list;
        }();
    const std::string meetings = vevent("09", "DTSTART:20260410T090000Z\r\nDURATION:PT1H\r\n") +
                                 vevent("11", "DTSTART:20260410T110000Z\r\nDURATION:PT1H\r\n") +
                                 vevent("15", "DTSTART:20260410T150000Z\r\nDURATION:PT1H\r\n");
    // One event at 10:00 in each zone: every one of the system's shown, 64
    // of the file's own.
    std::string systemZones, ownZones;
    std::map<std::string, size_t> inSystemZones, inOwnZones;
    // Passed to the iterator so that a machine without this folder gives an empty set instead of
    // an exception, and the test stops at the ASSERT on the count below.
    std::error_code error;
    // The order of a directory is not specified; the set sorts the names, so the same 80 are taken
    // each time from the same zone data.
    std::set<std::string> america;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/zoneinfo/America", error))
        if (entry.is_regular_file()) america.insert("America/" + entry.path().filename().string());
    for (const auto& zone : america) {
        if (inSystemZones.size() == 80) break;
        systemZones += vevent(zone, "DTSTART;TZID=" + zone + ":20260410T100000\r\nDURATION:PT30M\r\n");
        inSystemZones[zone] = 1;
    }
    ASSERT_EQ(inSystemZones.size(), 80u);
    // One zone more than a read makes. The expected map takes only the first maxZones of them, and
    // the table names Own/65 as the one left out. Each event starts at 10:00 at +0100, or 09:00
    // UTC, inside the day.
    for (int i = 1; i <= 65; ++i) {
        const std::string zone = "Own/" + std::to_string(i);
        ownZones += "BEGIN:VTIMEZONE\r\nTZID:" + zone +
                    "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
                    "END:STANDARD\r\nEND:VTIMEZONE\r\n" +
                    vevent(zone, "DTSTART;TZID=" + zone + ":20260410T100000\r\nDURATION:PT30M\r\n");
        if (i <= int(IcsLimits::maxZones)) inOwnZones[zone] = 1;
    }
    // Two more single events in the day than one read shows.
    std::string singles;
    // One event a second from midnight. The UIDs differ while the title is the same, so the two
    // past the cap become one named entry, whose moment is the earlier of them: second number
    // maxOccurrences.
    for (size_t i = 0; i < IcsLimits::maxOccurrences + 2; ++i) {
        const Date start = utc("2026-04-10T00:00:00Z") + double(i);
        // The pieces are cut from the form 2026-04-10T00:00:05Z: the year at 0, the month at 5,
        // day and hour with the T between them at 8, the minute at 14 and the second at 17, which
        // join to 20260410T000005Z.
        singles += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) +
                   "\r\nSUMMARY:single\r\nDTSTART:" + start.iso8601().substr(0, 4) + start.iso8601().substr(5, 2) +
                   start.iso8601().substr(8, 5) + start.iso8601().substr(14, 2) + start.iso8601().substr(17, 2) +
                   "Z\r\nEND:VEVENT\r\n";
    }
    // A value folded as mailers fold one, and a line of more parameters
    // than a real one has.
    auto folded = [](size_t length) {
        std::string text;
        // A million characters make 13,514 pieces, the last of 38. A fold also follows the last
        // piece, so the CRLF the caller adds closes an empty continuation line.
        for (size_t i = 0; i < length; i += 74)
            text += std::string(std::min<size_t>(74, length - i), 'x') + "\r\n ";
        return text;
    };
    std::string manyParameters = "X-P";
    // Each parameter is four bytes, so the line is about 2.8 MB long. It is far past the 32 that
    // are allowed: the line is dropped and reported, while the event that holds it is still shown.
    for (int i = 0; i < 690'000; ++i)
        manyParameters += ";A=1";
    manyParameters += ":v\r\n";
    using Reason = StoreLeftOutSeries::Reason;
    using Kind = StoreFileProblem::Kind;
    // The start of the day readDay reads. Series cut before they gave anything are missing from
    // here, and the other cuts are counted from here.
    const Date from = utc("2026-04-10T00:00:00Z");
    // 1913-09-23 is day -20554 since 1970, 2026-04-10 day 20553.
    const std::string before1970 =
        vevent("Timed",
               "DTSTART:19000101T100000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\nEXDATE:19130923T100000Z\r\n") +
        vevent("Days", "DTSTART;VALUE=DATE:19000101\r\nRRULE:FREQ=DAILY\r\nEXDATE;VALUE=DATE:19130923\r\n") +
        vevent("Moved", "DTSTART:19000101T120000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n") +
        "BEGIN:VEVENT\r\nUID:Moved\r\nSUMMARY:Moved once\r\nRECURRENCE-ID:19130923T120000Z\r\n"
        "DTSTART:19130923T150000Z\r\nEND:VEVENT\r\n";
    // A comma-separated list with both ends included. Callers join two ranges around 0, so -200 to
    // -1 and 1 to 200 make the 400 positions.
    const auto numbers = [](int first, int last) {
        std::string list;
        for (int i = first; i <= last; ++i)
            list += (list.empty() ? "" : ",") + std::to_string(i);
        return list;
    };
    // Each a weekly meeting on Fridays, whose rule or date libical drops.
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"WKST", "RRULE:FREQ=WEEKLY;BYDAY=FR;WKST=XX"},
        {"unknown part", "RRULE:FREQ=WEEKLY;FOO=BAR"},
        {"interval 0", "RRULE:FREQ=WEEKLY;INTERVAL=0"},
        {"interval -1", "RRULE:FREQ=WEEKLY;INTERVAL=-1"},
        {"until", "RRULE:FREQ=WEEKLY;UNTIL=garbage"},
        {"weekday", "RRULE:FREQ=WEEKLY;BYDAY=XX"},
        {"hours twice", "RRULE:FREQ=WEEKLY;BYHOUR=9;BYHOUR=10"},
        {"400 set positions", "RRULE:FREQ=WEEKLY;BYSETPOS=" + numbers(-200, -1) + "," + numbers(1, 200)},
        {"732 year days", "RRULE:FREQ=YEARLY;BYYEARDAY=" + numbers(-366, -1) + "," + numbers(1, 366)},
        {"exclusion", "RRULE:FREQ=WEEKLY\r\nEXDATE:20260410T09XX00Z"},
        {"added date", "RRULE:FREQ=WEEKLY\r\nRDATE:garbage"},
    };
    std::string unreadableEvents;
    std::vector<StoreLeftOutSeries> unreadableSeries;
    // The start, 2 January 2026, is a Friday 14 weeks before the day read, so a weekly rule that
    // did read would show there. Only the two entries whose RRULE is sound do. The expected series
    // are added in file order, as vectors are compared in order.
    for (const auto& [title, lines] : unreadable) {
        unreadableEvents += vevent(title, "DTSTART:20260102T090000Z\r\nDURATION:PT1H\r\n" + lines + "\r\n");
        unreadableSeries.push_back({title, "bad.ics", Reason::unreadableRepeats, from, 0});
    }
    // Always the zone name Office, with the offset as the only difference. In the table one file
    // defines it as +0100 and as -0500: 23:30 on the 10th is 22:30 UTC in the first, but would be
    // 04:30 on the 11th in the second, and 20:00 on the 9th is 01:00 UTC on the 10th only at
    // -0500. So each event shows only when read in its own calendar's zone.
    const auto officeZone = [](const std::string& offset) {
        return "BEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset +
               "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    };
    // Exported invitations put end to end, each defining the one zone alike.
    std::string invitations;
    std::map<std::string, size_t> invited;
    // Eighty is more than the zones of its own a file may have, so the events all show only if
    // equal definitions count as one zone.
    for (int k = 1; k <= 80; ++k) {
        const std::string title = "Invite " + std::to_string(k);
        invitations +=
            ics(officeZone("+0100") + vevent(title, "DTSTART;TZID=Office:20260410T090000\r\nDURATION:PT1H\r\n"),
                k == 1 ? "X-WR-CALNAME:Work\r\n" : "");
        invited[title] = 1;
    }
    // One row: the files written, the clock of the first read and what must come out. The series
    // and problems are compared in order, so they stand in the order the read reports them.
    struct Case {
        const char* shape;
        std::vector<std::pair<std::string, std::string>> files;
        // Picks the clock that moves at each look for the first read; the second read is on the
        // tenfold clock in any case.
        bool ticking;
        // Each title shown, with how many times.
        std::map<std::string, size_t> shown;
        std::vector<StoreLeftOutSeries> series;
        // Also gives the expected number of files not read: the problems for which partlyRead() is
        // false.
        std::vector<StoreFileProblem> problems;
    };
    // A folder of as many files as one read takes, each of a rule every
    // minute: one cap over all of them, each its share of what the ones
    // before it left, the first named;
    // and three files of 6 MiB, the third past the bytes a folder parses.
    std::vector<std::pair<std::string, std::string>> minutely, large;
    std::vector<StoreLeftOutSeries> minutelyCut;
    // The division rounds down. With a cap of 20,000 and 256 files it gives 78, so a rule of every
    // minute is cut 78 minutes into the day. The 32 left over go to later files, as each takes its
    // share of what remains: after 224 files of 78, the last 32 get 79. The files named here are
    // the first ones, which all get 78.
    const size_t share = IcsLimits::maxOccurrences / CalendarStore::maxFiles;
    for (size_t i = 0; i < CalendarStore::maxFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "c%03zu.ics", i);
        minutely.emplace_back(name, ics(vevent("m", "DTSTART:20260401T000000Z\r\nRRULE:FREQ=MINUTELY\r\n")));
        // Only as many as a read keeps by name. They have one title but different files, so they
        // are not merged into one entry.
        if (minutelyCut.size() < StoreOmissions::maxNamedSeries)
            minutelyCut.push_back({"m", name, Reason::repeatsTooOften, from + 60.0 * double(share), 60});
    }
    for (const char* name : {"a.ics", "b.ics", "c.ics"})
        large.emplace_back(
            name, ics(vevent(name, "DTSTART:20260410T080000Z\r\nX-PAD:" + std::string(6 * 1024 * 1024, 'p') + "\r\n")));
    // A small file after the one that does not fit. It is expected to be read, so a file that is
    // passed over does not end the reading, nor do its bytes count.
    large.emplace_back("d.ics", ics(vevent("d.ics", "DTSTART:20260410T080000Z\r\n")));
    std::string rareRules;
    // Of the years near the day read, neither 2024 nor 2028 has its 29 February on a Monday, so
    // these rules give nothing that day. The hundred of them must not use up the steps that the
    // daily event after them needs.
    for (int i = 0; i < 100; ++i)
        rareRules += vevent("Leap " + std::to_string(i),
                            "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO\r\n");
    // Rules libical walks a day at a time to a day that comes once in 28
    // years, or never; and three counted from 1800, so they must walk every
    // day since, more days than the read's steps.
    std::string everyOtherDay, firstOfDay;
    for (int i = 0; i < 20; ++i)
        everyOtherDay += vevent("Other " + std::to_string(i),
                                "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;INTERVAL=2;"
                                "BYMONTH=2;BYMONTHDAY=29;BYDAY=MO\r\n");
    for (int i = 0; i < 50; ++i)
        firstOfDay += vevent("First " + std::to_string(i),
                             "DTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;BYSETPOS=1;"
                             "BYMONTH=2;BYMONTHDAY=29;BYDAY=MO\r\n");
    std::string oddMonths;
    // Counting two months at a time from January reaches only odd months, and the rule allows only
    // 2, 4 and 6, so the two never meet and a search for its next start has no natural end.
    for (int i = 0; i < 50; ++i)
        oddMonths += vevent("Month " + std::to_string(i),
                            "DTSTART:20250101T090000Z\r\nRRULE:FREQ=MONTHLY;INTERVAL=2;BYMONTH=2,4,6\r\n");
    // An ordinary daily series at 08:30 UTC, put after the costly ones in many rows. That it shows
    // proves that they left it enough steps and a place among the occurrences.
    const std::string standup = vevent("Standup", "DTSTART:20260101T083000Z\r\nRRULE:FREQ=DAILY\r\n");
    std::string counted;
    std::vector<StoreLeftOutSeries> countedCut;
    // COUNT makes the occurrences before the span matter, so the walk cannot begin near it: from
    // 1800 to the day read is about 82,600 days for each rule. A Monday 29 February comes so
    // seldom that 900 of them are nowhere near used up. Nothing is reached before the cut, so each
    // series is missing from the start of the day.
    for (int i = 0; i < 3; ++i) {
        const std::string title = "Counted " + std::to_string(i);
        counted += vevent(
            title, "DTSTART:18000101T090000Z\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO;COUNT=900\r\n");
        countedCut.push_back({title, "c.ics", Reason::repeatsTooOften, from, 0});
    }
    // Events nothing shows: starts that do not read, none at all, and
    // cancelled ones, as many as one read shows, before a standup.
    std::string startless, cancelled;
    // Each turn adds two events that cannot be shown, one whose start does not read and one with
    // no properties at all. The table expects just two named entries, as those with the same
    // title, file and reason are merged.
    for (size_t i = 0; i < IcsLimits::maxOccurrences; ++i) {
        startless += "BEGIN:VEVENT\r\nUID:b" + std::to_string(i) +
                     "\r\nSUMMARY:Broken\r\nDTSTART:2026XX01T100000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\n";
        char start[32];
        // Spreads the index over the clock: 3,661 becomes 01:01:01. The starts all differ and
        // begin at midnight, ahead of the standup at 08:30 for any cap up to 30,600.
        std::snprintf(start, sizeof start, "20260410T%02zu%02zu%02zuZ", i / 3600, i / 60 % 60, i % 60);
        cancelled += "BEGIN:VEVENT\r\nUID:c" + std::to_string(i) +
                     "\r\nSUMMARY:Cancelled\r\nSTATUS:CANCELLED\r\nDTSTART:" + start + "\r\nEND:VEVENT\r\n";
    }
    // These repeat 1,440 times in the day. The table's counts add up to 1 + 19,045 + 3 × 318 =
    // 20,000: the standup first, then the cancelled events in what is left. They are written as
    // numbers, not from maxOccurrences, so they have to be worked out again if the cap changes.
    for (int i = 0; i < 3; ++i)
        cancelled += vevent("Off " + std::to_string(i),
                            "STATUS:CANCELLED\r\nDTSTART:20260401T000000Z\r\nRRULE:FREQ=MINUTELY\r\n");
    // Where a series floods the day, the expected numbers follow from the cap: three meetings
    // leave a rule of every second maxOccurrences - 3 places, filled from midnight, so it is
    // missing from that many seconds on. In the row of old series, a weekly COUNT of 30,000 from
    // 1500 is still running, as the day read comes 27,459 weeks after its start, and of the two
    // fortnightly ones only that with an even number of weeks before it falls on the day.
    const Case cases[] = {
        {"a yearly rule of every month, weekday, hour, minute and second, as an event's and as a zone's",
         {{"z.ics", ics("BEGIN:VTIMEZONE\r\nTZID:Evil/Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:" +
                        everyList + "\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
                        vevent("Evil", "DTSTART;TZID=Evil/Zone:20260410T100000\r\nDURATION:PT1H\r\n") +
                        vevent("Rule", "DTSTART:20200101T000000Z\r\nRRULE:" + everyList + "\r\n") +
                        vevent("Plain", "DTSTART:20260410T120000Z\r\nDURATION:PT1H\r\n"))}},
         false,
         {{"Plain", 1}},
         {{"Rule", "z.ics", Reason::repeatsTooOften, from, 1}, {"Evil/Zone", "z.ics", Reason::zoneRules, from, 0}},
         {}},
        {"every second beside three meetings",
         {{"cal.ics", ics(meetings + vevent("Invitation", "DTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n"))}},
         false,
         {{"09", 1}, {"11", 1}, {"15", 1}, {"Invitation", IcsLimits::maxOccurrences - 3}},
         {{"Invitation", "cal.ics", Reason::repeatsTooOften, from + double(IcsLimits::maxOccurrences - 3), 1}},
         {}},
        {"a rule whose steps pass ten seconds each, on a clock that runs on at each look",
         {{"slow.ics", ics(meetings + vevent("Slow",
                                             "DTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY;BYSECOND=0,"
                                             "10,20,30,40,50\r\n"))}},
         true,
         {{"09", 1}, {"11", 1}, {"15", 1}},
         {{"Slow", "slow.ics", Reason::repeatsTooOften, from, 1}},
         {}},
        {"a rule no day passes and 100 rules of 29 February on a Monday, each before a standup",
         {{"never.ics", ics(vevent("Invitation",
                                   "DTSTART:20260101T090000Z\r\nRRULE:FREQ=DAILY;BYMONTH=4;"
                                   "BYMONTHDAY=31;BYDAY=MO\r\n") +
                            vevent("Standup", "DTSTART:20260101T083000Z\r\nRRULE:FREQ=DAILY\r\n"))},
          {"rare.ics", ics(rareRules + vevent("Daily", "DTSTART:20260101T093000Z\r\nRRULE:FREQ=DAILY\r\n"))}},
         false,
         {{"Standup", 1}, {"Daily", 1}},
         {},
         {}},
        {"20 rare rules of every other day, 50 of a set position, and 50 of even months every other month from "
         "January, each before a standup",
         {{"other.ics", ics(everyOtherDay + standup)},
          {"first.ics", ics(firstOfDay + standup)},
          {"months.ics", ics(oddMonths + standup)}},
         false,
         {{"Standup", 3}},
         {},
         {}},
        {"three rare rules counted from 1800 before a standup: the rules are the ones cut",
         {{"c.ics", ics(counted + standup)}},
         false,
         {{"Standup", 1}},
         countedCut,
         {}},
        {"damaged files: an event not ended, a write cut short, no calendar",
         {{"b.ics", ics(vevent("good", "DTSTART:20260410T080000Z\r\n") + "BEGIN:VEVENT\r\nUID:stray\r\n" +
                        vevent("after", "DTSTART:20260410T090000Z\r\n"))},
          {"c.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + vevent("whole", "DTSTART:20260410T100000Z\r\n") +
                        "BEGIN:VEVENT\r\nUID:cut\r\nSUMMARY:cut\r\nDTST"},
          {"d.ics", "not a calendar"}},
         false,
         {{"after", 1}, {"good", 1}, {"whole", 1}},
         {},
         {{"b.ics", Kind::damaged, ""}, {"c.ics", Kind::cutOff, ""}, {"d.ics", Kind::notCalendar, ""}}},
        {"one line of a million characters, folded, and one of 690,000 parameters",
         {{"long.ics", ics(vevent("Long", "DTSTART:20260410T080000Z\r\nDESCRIPTION:" + folded(1'000'000) + "\r\n"))},
          {"many.ics", ics(vevent("Parameters", "DTSTART:20260410T090000Z\r\n" + manyParameters) +
                           vevent("after", "DTSTART:20260410T100000Z\r\n"))}},
         false,
         {{"Long", 1}, {"Parameters", 1}, {"after", 1}},
         {},
         {{"many.ics", Kind::manyParameters, ""}}},
        {"a folder of 256 files of a rule every minute",
         minutely,
         false,
         {{"m", IcsLimits::maxOccurrences}},
         minutelyCut,
         {}},
        {"a folder of more bytes than one read parses",
         large,
         false,
         {{"a.ics", 1}, {"b.ics", 1}, {"d.ics", 1}},
         {},
         {{"c.ics", Kind::pastFolderBytes, ""}}},
        {"more single events of one title than one read shows: the earliest, named once",
         {{"many.ics", ics(singles)}},
         false,
         {{"single", IcsLimits::maxOccurrences}},
         {{"single", "many.ics", Reason::pastOccurrenceCap, from + double(IcsLimits::maxOccurrences), 0}},
         {}},
        {"as many events with no start that reads, and empty ones, before a standup: they are named",
         {{"c.ics", ics(startless + standup)}},
         false,
         {{"Standup", 1}},
         {{"Broken", "c.ics", Reason::unreadableStart, from, 0}, {"", "c.ics", Reason::unreadableStart, from, 0}},
         {{"c.ics", Kind::unreadableDates, ""}}},
        {"as many cancelled events in the day, and three cancelled rules of every minute, before a standup",
         {{"c.ics", ics(cancelled + standup)}},
         false,
         // What the cap leaves them, to the earliest of the cancelled.
         {{"Standup", 1}, {"Cancelled", 19'045}, {"Off 0", 318}, {"Off 1", 318}, {"Off 2", 318}},
         {},
         {}},
        {"80 events in 80 of the system's zones", {{"zones.ics", ics(systemZones)}}, false, inSystemZones, {}, {}},
        {"65 zones of the file's own",
         {{"own.ics", ics(ownZones)}},
         false,
         inOwnZones,
         {{"Own/65", "own.ics", Reason::tooManyZones, from, 0}},
         {}},
        {"exclusions and a move before 1970 of series from 1900",
         {{"old.ics", ics(before1970)}},
         false,
         {{"Timed", 1}, {"Days", 2}, {"Moved", 1}},
         {},
         {}},
        {"weekly series, and a daily one of Fridays, on Fridays from before the Gregorian reform",
         {{"reform.ics", ics(vevent("1500", "DTSTART:15000105T090000Z\r\nRRULE:FREQ=WEEKLY\r\n") +
                             vevent("Daily", "DTSTART:15000101T090000Z\r\nRRULE:FREQ=DAILY;BYDAY=FR\r\n") +
                             vevent("1582", "DTSTART:15821008T090000Z\r\nRRULE:FREQ=WEEKLY\r\n") +
                             // 27,458 weeks before 2026-04-10; 27,459 for the second.
                             vevent("Fortnightly", "DTSTART:15000112T090000Z\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\n") +
                             vevent("Other weeks", "DTSTART:15000105T090000Z\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\n") +
                             vevent("Counted", "DTSTART:15000105T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=30000\r\n"))}},
         false,
         {{"1500", 1}, {"Daily", 1}, {"1582", 1}, {"Fortnightly", 1}, {"Counted", 1}},
         {},
         {}},
        {"two calendar objects in one file, as two files put end to end",
         {{"two.ics", ics(vevent("First", "DTSTART:20260410T080000Z\r\n")) +
                          ics(vevent("Second", "DTSTART:20260410T090000Z\r\n"), "")}},
         false,
         {{"First", 1}, {"Second", 1}},
         {},
         {}},
        {"two calendar objects that define one zone name differently, each read in its own",
         {{"two.ics",
           ics(officeZone("+0100") + vevent("Berlin", "DTSTART;TZID=Office:20260410T233000\r\nDURATION:PT15M\r\n")) +
               ics(officeZone("-0500") + vevent("New York", "DTSTART;TZID=Office:20260409T200000\r\nDURATION:PT1H\r\n"),
                   "")}},
         false,
         {{"Berlin", 1}, {"New York", 1}},
         {},
         {}},
        {"eighty calendar objects that define one zone alike, which they share",
         {{"invites.ics", invitations}},
         false,
         invited,
         {},
         {}},
        {"each rule or date libical cannot parse, beside a weekly meeting",
         {{"bad.ics", ics(unreadableEvents + vevent("Fine", "DTSTART:20260102T090000Z\r\nRRULE:FREQ=WEEKLY\r\n"))}},
         false,
         // Their rules read, these two show the dates they would add or
         // leave out as they are.
         {{"Fine", 1}, {"exclusion", 1}, {"added date", 1}},
         unreadableSeries,
         {{"bad.ics", Kind::unreadableRepeats, ""}}},
        {"a start, an end and a duration that do not read",
         {{"dates.ics", ics(vevent("Start", "DTSTART:20260410T1X0000Z\r\nDURATION:PT1H\r\n") +
                            vevent("End", "DTSTART:20260410T090000Z\r\nDTEND:garbage\r\n") +
                            vevent("Duration", "DTSTART:20260410T100000Z\r\nDURATION:PT1XH\r\n"))}},
         false,
         // The event with no start shows nowhere: it is named, and takes
         // no share of what a read gives.
         {{"End", 1}, {"Duration", 1}},
         {{"Start", "dates.ics", Reason::unreadableStart, from, 0},
          {"End", "dates.ics", Reason::unreadableEnd, from, 0},
          {"Duration", "dates.ics", Reason::unreadableEnd, from, 0}},
         {{"dates.ics", Kind::unreadableDates, ""}}},
        {"a move whose occurrence does not read",
         {{"move.ics", ics(vevent("Series", "DTSTART:20260403T090000Z\r\nRRULE:FREQ=WEEKLY\r\n") +
                           "BEGIN:VEVENT\r\nUID:Series\r\nSUMMARY:Moved\r\nRECURRENCE-ID:2026041XT090000Z\r\n"
                           "DTSTART:20260410T150000Z\r\nEND:VEVENT\r\n")}},
         false,
         {{"Series", 1}, {"Moved", 1}},
         {{"Moved", "move.ics", Reason::unreadableRepeats, from, 0}},
         {{"move.ics", Kind::unreadableRepeats, ""}}},
    };
    // Lives across all rows, so its time is never set back; a reader has to measure from its own
    // first look.
    TickingClock ticking;
    const FastClock fast;
    for (const auto& test : cases)
        // The same on a machine ten times as slow.
        for (const Clock* clock :
             {test.ticking ? static_cast<const Clock*>(&ticking) : &still, static_cast<const Clock*>(&fast)}) {
            store.setReadClock(clock);
            const auto read = readDay(test.files);
            // Names the row and the clock in a failure, as every row goes through the same four
            // checks.
            const std::string shape = test.shape + std::string(clock == &fast ? ", fast clock" : "");
            EXPECT_EQ(read.shown, test.shown) << shape;
            EXPECT_EQ(read.omissions.series, test.series) << shape;
            EXPECT_EQ(read.omissions.files, test.problems) << shape;
            // A file read in part is not counted. In the row of damaged files, the one with an
            // unended event and the one cut short both gave events, so only the file without a
            // calendar counts, which makes 1.
            EXPECT_EQ(read.omissions.filesNotRead, size_t(std::count_if(test.problems.begin(), test.problems.end(),
                                                                        [](const auto& p) { return !p.partlyRead(); })))
                << shape;
        }
}

// More series than the read's steps can start: the first ones in the file
// walk, a weekly meeting first among them, rather than the last ones.
TEST_F(CalendarStoreTest, WhereMoreSeriesThanStepsCanStartTheFirstOnesWalk) {
    // Each of these ended on 3 January 2010, so none can show, but a read has to start its rule to
    // find that out. By IcsRuleCost::start that takes at least 8 + 1 steps, or 207,000 and more
    // for all of them.
    std::string old;
    for (int k = 0; k < 23'000; ++k)
        old += vevent("Old " + std::to_string(k), "DTSTART:20100101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n");
    const auto read =
        readDay({{"many.ics", ics(vevent("Standup", "DTSTART:20260403T090000Z\r\nRRULE:FREQ=WEEKLY\r\n") + old)}});
    // The weekly meeting stands first in the file, and its start on 3 April puts its second
    // occurrence on the day read.
    EXPECT_EQ(read.shown, (std::map<std::string, size_t>{{"Standup", 1}}));
    ASSERT_FALSE(read.omissions.series.empty());
    // Old 0 stands for the early series, which must have been walked and so not named. The list
    // keeps only the first names up to its limit, which are the ones checked.
    EXPECT_TRUE(std::none_of(
        read.omissions.series.begin(), read.omissions.series.end(),
        [](const StoreLeftOutSeries& series) { return series.title == "Standup" || series.title == "Old 0"; }));
}

// The inputs sit close under the limits of bytes, so the reads are about as long as they can get.
// Each must give the same events under every clock and load: a guard of time that cut in would
// change the counts or name a series.
TEST_F(CalendarStoreTest, FilesAtTheBoundsReadTheSameOnAMachineTenTimesAsSlowOrUnderFullLoad) {
    // Hourly one-line events to the end of the day read, the last of them
    // its 24; one event of 1.1 million lines, read to the lines one event
    // may have, before a standup; and a file of weekly rules after those
    // two, all within the bytes and lines of a folder.
    auto stamp = [](long long moment) {
        const icaltimetype time = icsWallFields(moment, false);
        char text[32];
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", time.year, time.month, time.day, time.hour,
                      time.minute, time.second);
        return std::string(text);
    };
    // Starts are counted back from here, and the loops stop at 1, so the last event begins one
    // interval before the day ends.
    const long long dayEnd = static_cast<long long>(utc("2026-04-11T00:00:00Z").unixTime());
    std::string hourly, fiveMinutes, rules;
    // The final 24 of these fall in the day read and the others lie before it, back to 2013. They
    // have to be parsed and then passed over.
    for (long long i = 113'326; i > 0; --i)
        hourly += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nDTSTART:" + stamp(dayEnd - 3600 * i) +
                  "\r\nSUMMARY:E\r\nEND:VEVENT\r\n";
    // At one every five minutes, 24 × 12 = 288 fall in the day. They have no SUMMARY, so the
    // expected map has them under the empty title.
    for (long long i = 100'000; i > 0; --i)
        fiveMinutes += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nDTSTART:" + stamp(dayEnd - 300 * i) +
                       "\r\nDESCRIPTION:" + std::string(6, 'd') + "\r\nEND:VEVENT\r\n";
    // The start comes before the filler lines, so the event still has its title and start when its
    // reading stops at the line limit, and it is shown once.
    std::string manyLines = "DTSTART:20260410T070000Z\r\n";
    for (int i = 0; i < 1'100'000; ++i)
        manyLines += "X-A:b\r\n";
    size_t ruleCount = 0;
    // Adds events until the text reaches 64 KiB and counts them. Each is a Friday series and the
    // day read is a Friday, so the title must show exactly ruleCount times.
    for (; rules.size() < 64 * 1024; ++ruleCount)
        rules += vevent("Rule", "DTSTART:20260102T090000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=FR\r\n");
    const std::vector<std::pair<std::string, std::string>> folder = {
        {"a.ics", ics(hourly, "")},
        {"b.ics",
         ics(vevent("Long", manyLines) + vevent("Standup", "DTSTART:20260101T083000Z\r\nRRULE:FREQ=DAILY\r\n"))},
        {"c.ics", ics(rules)}};
    const std::vector<std::pair<std::string, std::string>> single = {{"d.ics", ics(fiveMinutes, "")}};
    // The sizes are checked before any read: past a limit of bytes a file would be left out, and
    // the test would no longer be about lines and time.
    size_t folderBytes = 0;
    for (const auto& [name, text] : folder) {
        ASSERT_LE(text.size(), IcsLimits::maxBytes) << name;
        folderBytes += text.size();
    }
    ASSERT_LE(folderBytes, CalendarStore::maxFolderBytes);
    // A lower bound as well, so that a change to the event text cannot quietly make this file too
    // small to be a load.
    ASSERT_GE(single[0].second.size(), 8'000'000u);
    ASSERT_LE(single[0].second.size(), IcsLimits::maxBytes);
    const struct {
        const char* shape;
        // A reference, so the table does not copy megabytes of text; the vectors it refers to are
        // declared above and outlive it.
        const std::vector<std::pair<std::string, std::string>>& files;
        std::map<std::string, size_t> shown;
        std::vector<StoreFileProblem> problems;
    } cases[] = {
        {"a folder of two 8 MB files and one of 64 KB",
         folder,
         {{"E", 24}, {"Long", 1}, {"Standup", 1}, {"Rule", ruleCount}},
         {{"b.ics", StoreFileProblem::Kind::manyLines, ""}}},
        {"100,000 events of three lines", single, {{"", 288}}, {}},
    };
    const FastClock fast;
    // The rows differ only in clock and load, so a result that differs between them comes from
    // timing and not from the input.
    const struct {
        const char* name;
        const Clock* clock;
        bool loaded;
    } conditions[] = {{"processor time", nullptr, false},
                      {"ten times fast", &fast, false},
                      {"ten times fast beside a full load", &fast, true}};
    for (const auto& test : cases)
        for (const auto& [condition, clock, loaded] : conditions) {
            // The worker threads hold a reference to this flag, so it has to outlive them; they
            // are joined before the end of the loop body.
            std::atomic<bool> loading{loaded};
            std::vector<std::thread> load;
            // One busy thread for each processor. hardware_concurrency() may return 0 when the
            // number is not known, and then one is started.
            for (unsigned i = 0; loaded && i < std::max(1u, std::thread::hardware_concurrency()); ++i)
                load.emplace_back([&loading] {
                    // Relaxed order is enough, as the flag passes no other data to the threads.
                    while (loading.load(std::memory_order_relaxed)) {
                    }
                });
            store.setReadClock(clock);
            const auto read = readDay(test.files);
            // Must be cleared before the joins, or they would wait for loops that never end.
            loading = false;
            for (auto& thread : load)
                thread.join();
            // Compared only after the load has stopped, so a failure here leaves no thread
            // running.
            EXPECT_EQ(read.shown, test.shown) << test.shape << ", " << condition;
            EXPECT_EQ(read.omissions.files, test.problems) << test.shape << ", " << condition;
            // The long event is told as a problem of its file, not as a cut series, and nothing in
            // the folder is missing from some moment on.
            EXPECT_TRUE(read.omissions.series.empty()) << test.shape << ", " << condition;
            EXPECT_FALSE(read.omissions.eventsFrom) << test.shape << ", " << condition;
        }
}

// The first answer stands: after a refusal, a second request gets the same refusal even though the
// answer set for the store has changed.
TEST_F(CalendarStoreTest, AccessIsAskedOnce) {
    store.setAccessAnswer(false);
    // Starts as true, so the first check shows that the callback ran, and ran before
    // requestFullAccess returned.
    bool answer = true;
    store.requestFullAccess([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(store.authorizationStatus(), static_cast<int>(CalendarAuthorization::denied));
    store.setAccessAnswer(true);
    // The variable is false by now and would turn true if this request took up the new answer.
    store.requestFullAccess([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace pellucor::platform
