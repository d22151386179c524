/*
 * Covers the step from a calendar store's event to the agenda's own: which events convert, how id,
 * title, location, colour and call are derived, and the time tests and sort order that work on the
 * result. The conversion tests take a one-hour event from one helper, change a property and
 * convert it. Sharing of texts is tested through the reader's list conversion instead, because it
 * shows only across several occurrences.
 */
#include "kit/calendar/agenda_event.h"
#include "kit/calendar/calendar_store_reader.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Date;

platform::StoreEvent storeEvent() {
    platform::StoreEvent event;
    event.startDate = Date(800000000);
    event.endDate = Date(800003600);
    event.calendarItemIdentifier = "item";
    event.eventIdentifier = "event";
    event.editTexts().title = "Review";
    event.calendar = std::make_shared<platform::StoreCalendar>(
        platform::StoreCalendar{"Work", platform::StoreColor{0.5, 0.25, 1.0, true}});
    return event;
}

TEST(AgendaEvent, OccurrencesOfOneEventShareItsWorkedTexts) {
    auto first = storeEvent();
    first.editTexts().location = "Room 4\nFloor 2";
    // The link stands after 100000 other characters, so the search must reach the end of long
    // notes.
    first.editTexts().notes = std::string(100000, 'x') + " https://zoom.us/j/1";
    // A copy moved on by a day (86400 seconds) plays the next occurrence; its texts are left
    // unedited, so both can share one worked copy.
    auto second = first;
    second.startDate = *first.startDate + 86400;
    second.endDate = *first.endDate + 86400;
    const auto events = CalendarStoreReader::agendaEvents({first, second});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].location, "Room 4, Floor 2");
    // Compares addresses, as == on the texts is also true for two separate copies with the same
    // content.
    EXPECT_EQ(&events[0].title.str(), &events[1].title.str());
    EXPECT_EQ(&events[0].location->str(), &events[1].location->str());
    EXPECT_EQ(events[1].call->url.absoluteString(), "https://zoom.us/j/1");
}

TEST(AgendaAccess, MapsTheStoresStatus) {
    // Of the values tried, only 0 reads as not asked and only 3 as granted; the rest, 17 among
    // them, give denied.
    EXPECT_EQ(agendaAccess(0), AgendaAccess::notAsked);
    EXPECT_EQ(agendaAccess(1), AgendaAccess::denied);
    EXPECT_EQ(agendaAccess(2), AgendaAccess::denied);
    EXPECT_EQ(agendaAccess(3), AgendaAccess::granted);
    EXPECT_EQ(agendaAccess(4), AgendaAccess::denied);
    EXPECT_EQ(agendaAccess(17), AgendaAccess::denied);
}

TEST(AgendaEvent, ConvertsTheStoresEvent) {
    auto event = AgendaEvent::from(storeEvent());
    ASSERT_TRUE(event);
    // Built from the item identifier, not the event identifier, and the start in seconds with at
    // least one decimal: a whole number ends in .0, while a fraction such as .25 is kept.
    EXPECT_EQ(event->id, "item@800000000.0");
    EXPECT_EQ(event->eventIdentifier, "event");
    EXPECT_EQ(event->calendarTitle, "Work");
    EXPECT_EQ(event->calendarColor, (AgendaColor{0.5, 0.25, 1.0}));
    EXPECT_EQ(event->tint(), platform::ui::Color::sRGB(0.5, 0.25, 1.0));
    EXPECT_FALSE(event->call);

    // One missing date is enough for no event. The event is built anew in between, so each check
    // lacks one date only.
    auto undated = storeEvent();
    undated.endDate.reset();
    EXPECT_FALSE(AgendaEvent::from(undated));
    undated = storeEvent();
    undated.startDate.reset();
    EXPECT_FALSE(AgendaEvent::from(undated));

    auto fractional = storeEvent();
    fractional.startDate = Date(800000000.25);
    EXPECT_EQ(AgendaEvent::from(fractional)->id, "item@800000000.25");
}

TEST(AgendaEvent, TitlesAreTrimmedAndNeverEmpty) {
    // Trimming takes in the no-break space and the line separator too, and a title with nothing
    // left gets the same default as a missing one.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {" \n\t ", "New Event"}, {std::nullopt, "New Event"}, {"  Review \n", "Review"}, {"\u00a0Plan\u2028", "Plan"}};
    for (const auto& [title, expected] : cases) {
        auto event = storeEvent();
        event.editTexts().title = title;
        EXPECT_EQ(AgendaEvent::from(event)->title, expected);
    }
}

TEST(AgendaEvent, LocationsAreCleanedAndALinkAloneIsNoLocation) {
    // The text is split at line breaks, each line trimmed, empty ones dropped and the rest joined
    // with ", ". A link with other words beside it stays in the text.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"  Room 4 \n\n\t Building B  ", "Room 4, Building B"},
        {"a\r\nb\u2029c\u0085d", "a, b, c, d"},
        {" \n \r\n ", std::nullopt},
        {std::nullopt, std::nullopt},
        {" https://zoom.us/j/123 \n", std::nullopt},
        {"Room 4 https://zoom.us/j/123", "Room 4 https://zoom.us/j/123"},
    };
    for (const auto& [location, expected] : cases) {
        auto event = storeEvent();
        event.editTexts().location = location;
        EXPECT_EQ(AgendaEvent::from(event)->location, expected) << location.value_or("<none>");
    }
    // The raw location is still searched for the meeting link.
    auto event = storeEvent();
    event.editTexts().location = "https://zoom.us/j/123";
    auto converted = AgendaEvent::from(event);
    ASSERT_TRUE(converted->call);
    EXPECT_EQ(converted->call->service, AgendaCallService::zoom);
}

TEST(AgendaEvent, TheCallIsSearchedInUrlLocationThenNotes) {
    auto event = storeEvent();
    event.editTexts().url = "https://meet.google.com/abc";
    event.editTexts().location = "https://zoom.us/j/1";
    event.editTexts().notes = "https://teams.microsoft.com/l/1";
    EXPECT_EQ(AgendaEvent::from(event)->call->service, AgendaCallService::googleMeet);
    event.editTexts().url.reset();
    event.editTexts().location = "Room 4";
    EXPECT_EQ(AgendaEvent::from(event)->call->service, AgendaCallService::teams);
}

TEST(AgendaEvent, WithoutACalendarOrAConvertibleColourTheTintIsSystemRed) {
    auto event = storeEvent();
    event.calendar.reset();
    auto converted = AgendaEvent::from(event);
    EXPECT_EQ(converted->calendarTitle, "");
    EXPECT_FALSE(converted->calendarColor);
    EXPECT_EQ(converted->tint().resolve(platform::ui::ColorScheme::light),
              (platform::ui::RGBA{1.0, 59 / 255.0, 48 / 255.0, 1}));
    // The false flag marks a colour that does not convert, so black (0, 0, 0) is not taken as the
    // calendar's colour.
    event = storeEvent();
    event.calendar = std::make_shared<platform::StoreCalendar>(
        platform::StoreCalendar{"Work", platform::StoreColor{0, 0, 0, false}});
    EXPECT_FALSE(AgendaEvent::from(event)->calendarColor);
}

TEST(AgendaEvent, TimePredicates) {
    auto event = storeEvent();
    event.editTexts().url = "https://zoom.us/j/1";
    auto timed = *AgendaEvent::from(event);
    // Joining opens 600 seconds before the start and closes at the end, which is itself out. An
    // all-day event or one without a call cannot be joined even at a time that would otherwise do.
    EXPECT_FALSE(timed.canJoin(timed.start - 601));
    EXPECT_TRUE(timed.canJoin(timed.start - 600));
    EXPECT_TRUE(timed.canJoin(timed.end - 1));
    EXPECT_FALSE(timed.canJoin(timed.end));
    auto allDay = timed;
    allDay.isAllDay = true;
    EXPECT_FALSE(allDay.canJoin(timed.start));
    auto noCall = timed;
    noCall.call.reset();
    EXPECT_FALSE(noCall.canJoin(timed.start));

    // With start and end equal the event is never happening and has ended as soon as it starts. It
    // overlaps a span that begins at that instant but not one that ends there, so just one of two
    // adjoining spans lists it.
    auto instant = timed;
    instant.end = instant.start;
    EXPECT_FALSE(instant.isHappening(instant.start));
    EXPECT_TRUE(instant.hasEnded(instant.start));
    EXPECT_TRUE(instant.overlaps(instant.start, instant.start + 3600));
    EXPECT_FALSE(instant.overlaps(instant.start - 3600, instant.start));
}

TEST(AgendaEvent, OccurrencesOfOneRepeatingEventHaveTheirOwnIds) {
    auto first = storeEvent();
    auto second = storeEvent();
    second.startDate = *first.startDate + 86400;
    second.endDate = *first.endDate + 86400;
    EXPECT_NE(AgendaEvent::from(first)->id, AgendaEvent::from(second)->id);
}

TEST(AgendaEvent, TheAgendaOrder) {
    auto make = [](std::string id, double start, double end, std::string title, bool allDay) {
        AgendaEvent event;
        event.id = std::move(id);
        event.start = Date(start);
        event.end = Date(end);
        event.title = std::move(title);
        event.isAllDay = allDay;
        return event;
    };
    // All-day events lead, so d is first though it starts at 50. Then the start decides (c at 5),
    // then the end (e at 15 before those at 20), then the title (Abc, Café, Same), and last the
    // id, which puts g before h and a before b.
    std::vector<AgendaEvent> events = {make("b", 10, 20, "Same", false), make("a", 10, 20, "Same", false),
                                       make("c", 5, 30, "Z", false), make("d", 50, 60, "Holiday", true),
                                       make("e", 10, 15, "Short", false), make("f", 10, 20, "Abc", false),
                                       // "é" composed and decomposed are one title.
                                       make("g", 10, 20, "Cafe\u0301", false), make("h", 10, 20, "Caf\u00e9", false)};
    sortInAgendaOrder(events);
    std::string order;
    for (const auto& event : events)
        order += event.id;
    EXPECT_EQ(order, "dcefghab");
    // Sorting needs a strict order, in which no element comes before itself.
    EXPECT_FALSE(AgendaEvent::isOrderedBefore(events[0], events[0]));
}

}  // namespace
}  // namespace pellucor::kit
