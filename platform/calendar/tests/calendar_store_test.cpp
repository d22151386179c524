#include "platform/calendar/calendar_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/foundation/notification_center.h"

namespace pellucor::platform {
namespace {

Date utc(const char* text) { return *Date::fromISO8601(text); }

std::string ics(const std::string& body, const std::string& head = "X-WR-CALNAME:Work\r\n") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + head + body + "END:VCALENDAR\r\n";
}

class CalendarStoreTest : public testing::Test {
  protected:
    void SetUp() override { store.setTimeZone("Europe/Berlin"); }
    std::vector<StoreEvent> read(const char* from, const char* to) { return store.events(utc(from), utc(to)); }
    CalendarStore store;
};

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
    std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, Date>>{{"Stand-up", utc("2026-04-06T07:30:00Z")},
                                                               {"Stand-up", utc("2026-04-07T07:30:00Z")},
                                                               {"Stand-up (late)", utc("2026-04-09T09:00:00Z")},
                                                               {"Stand-up", utc("2026-04-10T07:30:00Z")}}));
    EXPECT_EQ(*events[0].endDate - *events[0].startDate, 900.0);
    EXPECT_EQ(events[0].calendar->title, "Work");
    EXPECT_EQ(events[0].calendar->color, (StoreColor{1.0, 128 / 255.0, 0.0, true}));
    EXPECT_EQ(events[0].calendarItemIdentifier, "standup");
}

TEST_F(CalendarStoreTest, AllDayDatesStatusAttendeesAndTextFields) {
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
    EXPECT_FALSE(trip.calendar->color->inSRGB());
}

TEST_F(CalendarStoreTest, OutsideInputIsBounded) {
    EXPECT_FALSE(store.addCalendar("not a calendar", "x"));
    EXPECT_FALSE(store.addCalendar(ics(std::string(IcsLimits::maxBytes, 'x')), "x"));
    ASSERT_TRUE(store.addCalendar(ics("BEGIN:VEVENT\r\nUID:flood\r\nSUMMARY:x\r\nDTSTART:19900101T000000Z\r\n"
                                      "DTEND:19900101T000001Z\r\nRRULE:FREQ=SECONDLY;COUNT=100000000\r\n"
                                      "END:VEVENT\r\n"),
                                  "x"));
    // A rule of every second since 1990 costs its steps up to the span: a
    // read ends, and says from when on it left occurrences out.
    auto late = store.read(utc("2026-04-01T00:00:00Z"), utc("2026-04-02T00:00:00Z"));
    EXPECT_TRUE(late.events.empty());
    EXPECT_EQ(late.omissions.eventsFrom, utc("2026-04-01T00:00:00Z"));
    auto early = store.read(utc("1990-01-01T00:00:00Z"), utc("1990-01-02T00:00:00Z"));
    EXPECT_EQ(early.events.size(), IcsLimits::maxOccurrences);
    EXPECT_EQ(early.omissions.eventsFrom, utc("1990-01-01T00:00:00Z") + double(IcsLimits::maxOccurrences));
}

TEST_F(CalendarStoreTest, AFolderOfFilesIsReadAndReadAgainWhenItChanges) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "calendar-store-folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& text) { std::ofstream(folder / name) << text; };
    write("home.ics", ics("BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:A\r\nDTSTART:20260410T080000Z\r\nDTEND:"
                          "20260410T090000Z\r\nEND:VEVENT\r\n",
                          ""));
    write("notes.txt", "ignored");
    write("broken.ics", "BEGIN:VCALENDAR\r\ngarbage");
    int notices = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(EKEventStoreChangedNotification, &store,
                                                                 [&](const auto&) { ++notices; });
    EXPECT_GE(store.loadFolder(folder.string()), 1u);
    EXPECT_EQ(notices, 1);
    auto events = read("2026-04-10T00:00:00Z", "2026-04-11T00:00:00Z");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].calendar->title, "home");
    EXPECT_FALSE(store.reloadFolderIfChanged());
    write("more.ics", ics("BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:B\r\nDTSTART:20260410T100000Z\r\nDTEND:"
                          "20260410T110000Z\r\nEND:VEVENT\r\n"));
    EXPECT_TRUE(store.reloadFolderIfChanged());
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(read("2026-04-10T00:00:00Z", "2026-04-11T00:00:00Z").size(), 2u);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(CalendarStoreTest, AFolderOfTooManyFilesIsReadInNameOrderAndSaysHowManyItLeftOut) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "calendar-store-many";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Written last first, so the folder's own order is not the names'.
    for (size_t i = CalendarStore::maxFiles + 2; i-- > 0;) {
        char name[16];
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
    EXPECT_FALSE(read.omissions.eventsFrom);
}

TEST_F(CalendarStoreTest, AccessIsAskedOnce) {
    store.setAccessAnswer(false);
    bool answer = true;
    store.requestFullAccess([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(store.authorizationStatus(), static_cast<int>(CalendarAuthorization::denied));
    store.setAccessAnswer(true);
    store.requestFullAccess([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace pellucor::platform
