/*
 * Checks the rules that turn a list of events and a given moment into what the agenda shows:
 * countdowns, the event in focus, the events that fit, lists by day, the moments at which these
 * change, and the texts made from them. Moment, calendar and locale are mostly passed in, so
 * results do not depend on the machine; the last two tests, which rely on the process-wide
 * calendar or locale, set it and put it back.
 */
#include "kit/calendar/agenda_rules.h"
#include "kit/calendar/agenda_text.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Date;

// New York in April 2026 is four hours behind UTC.
Date at(const std::string& local) { return *Date::fromISO8601("2026-04-" + local + ":00-04:00"); }

// Its zone must agree with the offset at() writes, or the day boundaries in the checks would fall
// at other hours.
const platform::Calendar newYork(platform::Calendar::Identifier::gregorian, "America/New_York", "en_US");

AgendaEvent event(std::string id, const std::string& start, const std::string& end, bool allDay = false) {
    AgendaEvent out;
    out.id = std::move(id);
    out.title = out.id;
    out.start = at(start);
    out.end = at(end);
    out.isAllDay = allDay;
    return out;
}

// Each id is followed by a space, the last one too, hence the trailing space in the expected
// strings.
std::string ids(const std::vector<AgendaEvent>& events) {
    std::string out;
    for (const auto& e : events)
        out += e.id + " ";
    return out;
}

TEST(AgendaRules, CountdownsAroundNowAndTheDayBoundaries) {
    const Date now = at("15T23:00");
    struct Case {
        AgendaEvent event;
        AgendaCountdown expected;
    };
    // An event is happening from its very start and over at its very end. 23:59 is 59 minutes off
    // and gives minutes; 00:30 is 90 minutes off, past midnight, and gives tomorrow. An all-day
    // event gets a result of its own today, but tomorrow's is treated like a timed one.
    const Case cases[] = {
        {event("now", "15T23:00", "15T23:30"), AgendaCountdown::happening(at("15T23:30"))},
        {event("ended", "15T22:00", "15T23:00"), AgendaCountdown::over()},
        {event("30s", "15T23:00", "15T23:30"), AgendaCountdown::happening(at("15T23:30"))},
        {event("59", "15T23:59", "16T00:30"), AgendaCountdown::startsIn(59)},
        {event("tomorrow", "16T00:30", "16T01:00"), AgendaCountdown::tomorrow(at("16T00:30"))},
        {event("later", "18T09:00", "18T10:00"), AgendaCountdown::later(at("18T09:00"))},
        {event("today", "15T00:00", "16T00:00", true), AgendaCountdown::allDay()},
        {event("allTomorrow", "16T00:00", "17T00:00", true), AgendaCountdown::tomorrow(at("16T00:00"))},
    };
    for (const auto& [e, expected] : cases)
        EXPECT_EQ(AgendaRules::countdown(e, now, newYork), expected) << e.id;
    // Minutes round up and are at least one.
    const auto soon = event("soon", "15T12:00", "15T13:00");
    for (auto [seconds, minutes] : {std::pair{30.0, 1}, {60.0, 1}, {61.0, 2}})
        EXPECT_EQ(AgendaRules::countdown(soon, soon.start - seconds, newYork), AgendaCountdown::startsIn(minutes));
}

TEST(AgendaRules, FocusAndUpNext) {
    const Date now = at("15T13:30");
    const std::vector<AgendaEvent> overlapping = {event("long", "15T13:00", "15T18:00"),
                                                  event("inside", "15T14:00", "15T15:00")};
    // At 13:30 "long" still runs until 18:00, but "inside" starts before that and takes the focus.
    EXPECT_EQ(AgendaRules::focus(overlapping, now)->id, "inside");
    const std::vector<AgendaEvent> backToBack = {
        event("first", "15T13:00", "15T14:00"), event("second", "15T14:00", "15T15:00"),
        event("allDay", "15T00:00", "16T00:00", true), event("third", "15T16:00", "15T17:00")};
    // The second event starts at 14:00, just when the first ends, so the running one keeps the
    // focus.
    EXPECT_EQ(AgendaRules::focus(backToBack, now)->id, "first");
    // The running event counts as one of the two; the all-day one is skipped.
    EXPECT_EQ(ids(AgendaRules::upNext(backToBack, now, 2)), "first second ");
    EXPECT_EQ(ids(AgendaRules::upNext(backToBack, now, 5)), "first second third ");
    EXPECT_TRUE(AgendaRules::upNext(backToBack, now, 0).empty());
    EXPECT_TRUE(AgendaRules::upNext(backToBack, at("15T18:00"), 3).empty());
    EXPECT_FALSE(AgendaRules::focus({event("allDay", "15T00:00", "16T00:00", true)}, now));
}

TEST(AgendaRules, FitTakesOutEndedTimedEventsFirst) {
    const Date now = at("15T12:00");
    const std::vector<AgendaEvent> events = {
        event("allDay", "15T00:00", "16T00:00", true), event("ended1", "15T08:00", "15T09:00"),
        event("ended2", "15T10:00", "15T11:00"), event("next1", "15T13:00", "15T14:00"),
        event("next2", "15T15:00", "15T16:00")};
    // With three places for five events one place is left free, so two are shown. Taking out both
    // ended events leaves three, still one too many, so the last upcoming one goes as well: 2 + 1
    // = 3 hidden. With five places all fit and none is kept free.
    auto fitted = AgendaRules::fit(events, 3, now);
    EXPECT_EQ(ids(fitted.shown), "allDay next1 ");
    EXPECT_EQ(fitted.hidden, 3);
    EXPECT_EQ(AgendaRules::fit(events, 5, now).hidden, 0);
    EXPECT_EQ(AgendaRules::fit(events, 0, now).hidden, 5);
}

TEST(AgendaRules, DaysListEachEventOnEveryDayItTouches) {
    const std::vector<AgendaEvent> events = {event("trip", "15T00:00", "18T00:00", true),
                                             event("midnight", "16T00:00", "16T00:00"),
                                             event("late", "15T23:00", "16T01:00")};
    // Days begin at midnight, not at the 09:00 passed in, and an empty day keeps its entry. An end
    // at midnight is exclusive, so "trip" is not on the 18th, yet "midnight", which has no length,
    // is listed on the 16th. "late" precedes it there although it comes last in the input, so the
    // lists are sorted.
    auto days = AgendaRules::days(events, at("15T09:00"), 4, newYork);
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0].date, at("15T00:00"));
    EXPECT_EQ(ids(days[0].events), "trip late ");
    EXPECT_EQ(ids(days[1].events), "trip late midnight ");
    EXPECT_EQ(ids(days[2].events), "trip ");
    EXPECT_TRUE(days[3].events.empty());
    EXPECT_TRUE(AgendaRules::days(events, at("15T09:00"), 0, newYork).empty());
}

TEST(AgendaRules, NextChangeAndChangeDates) {
    const std::vector<AgendaEvent> events = {event("meeting", "15T10:00", "15T11:00")};
    // The changes are ten minutes before the start, the start, the end and then the next midnight.
    // A moment equal to the one passed in does not count, so feeding a result back in moves on.
    EXPECT_EQ(AgendaRules::nextChange(events, at("15T09:00"), newYork), at("15T09:50"));
    EXPECT_EQ(AgendaRules::nextChange(events, at("15T09:50"), newYork), at("15T10:00"));
    EXPECT_EQ(AgendaRules::nextChange(events, at("15T10:00"), newYork), at("15T11:00"));
    EXPECT_EQ(AgendaRules::nextChange(events, at("15T11:00"), newYork), at("16T00:00"));

    EXPECT_TRUE(AgendaRules::changeDates(events, at("15T09:00"), at("16T12:00"), 0, {}, newYork).empty());
    // The following midnight, which begins the 17th, lies past the horizon, so the list ends at
    // four dates, short of the limit of 10.
    EXPECT_EQ(AgendaRules::changeDates(events, at("15T09:00"), at("16T12:00"), 10, {}, newYork),
              (std::vector<Date>{at("15T09:50"), at("15T10:00"), at("15T11:00"), at("16T00:00")}));
    // A lead equal to now is left out, one at the horizon kept; all-day
    // events get none.
    const std::vector<AgendaEvent> withAllDay = {event("meeting", "15T10:00", "15T11:00"),
                                                 event("allDay", "16T00:00", "17T00:00", true)};
    // Leads are seconds before the start at 10:00: 3600 gives 09:00, 1800 gives 09:30 and 300
    // gives 09:55. The ten-minute mark at 09:50 is sorted in between; the start itself is past the
    // horizon.
    EXPECT_EQ(AgendaRules::changeDates(withAllDay, at("15T09:00"), at("15T09:55"), 10, {3600, 300, 1800}, newYork),
              (std::vector<Date>{at("15T09:30"), at("15T09:50"), at("15T09:55")}));
}

TEST(AgendaText, CountdownsDaysAndDetailLines) {
    const Date now = at("15T09:00");
    EXPECT_EQ(AgendaText::countdown(AgendaCountdown::startsIn(25), "en_US"), "in 25 min");
    EXPECT_EQ(AgendaText::countdown(AgendaCountdown::over(), "en_US"), "Ended");
    EXPECT_EQ(AgendaText::day(at("15T18:00"), now, "en_US", newYork), "Today");
    EXPECT_EQ(AgendaText::day(at("16T18:00"), now, "en_US", newYork), "Tomorrow");
    EXPECT_EQ(AgendaText::day(at("17T18:00"), now, "en_US", newYork), "Friday");
    EXPECT_EQ(AgendaText::day(at("17T18:00"), now, "de_DE", newYork), "Freitag");

    // Exactly 60 minutes is still a countdown; at 61 the times are shown instead.
    EXPECT_EQ(AgendaText::detail(event("hour", "15T10:00", "15T10:30"), now, false, "en_US", newYork), "in 1 hr");
    EXPECT_EQ(AgendaText::detail(event("more", "15T10:01", "15T10:30"), now, false, "en_US", newYork),
              "10:01\u2009\u2013\u200910:30\u202fAM");
    auto running = event("running", "15T08:30", "15T10:30");
    // Holds format placeholders on purpose: the location must come through as written, not be read
    // as a pattern.
    running.location = "Room 4 %s {0}";
    EXPECT_EQ(AgendaText::detail(running, now, true, "en_US", newYork),
              "Now \u00b7 until 10:30\u202fAM \u00b7 Room 4 %s {0}");
    EXPECT_EQ(AgendaText::detail(event("fri", "17T10:00", "17T11:00"), now, false, "en_US", newYork),
              "Friday \u00b7 10:00\u2009\u2013\u200911:00\u202fAM");
    EXPECT_EQ(AgendaText::detail(event("allDay", "15T00:00", "16T00:00", true), now, false, "en_US", newYork),
              "All day");
    EXPECT_EQ(AgendaText::startTime(event("s", "15T10:00", "15T10:00"), "en_US", newYork), "10:00\u202fAM");
    EXPECT_EQ(AgendaText::timeRange(event("s", "15T10:00", "15T10:00"), "en_US", newYork), "10:00\u202fAM");
}

TEST(AgendaText, LaterNamesTheWeekdayInTheUsersCalendar) {
    // This countdown takes no calendar and goes by the installed one. That one is shared by the
    // whole process, so the former is kept and put back for later tests.
    auto previous = platform::Calendar::installCurrent(
        platform::Calendar(platform::Calendar::Identifier::gregorian, "Asia/Tokyo", "en_US"));
    // 20:00 on Friday in New York is Saturday in Tokyo.
    EXPECT_EQ(AgendaText::countdown(AgendaCountdown::later(at("17T20:00")), "en_US"), "Saturday");
    platform::Calendar::installCurrent(previous);
}

TEST(AgendaText, EventCounts) {
    EXPECT_EQ(AgendaText::eventCount(0), "No events");
    EXPECT_EQ(AgendaText::eventCount(1), "1 event");
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // The thousands separator follows the default locale, so it is fixed here and restored below.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    EXPECT_EQ(AgendaText::eventCount(1234), "1,234 events");
    icu::Locale::setDefault(before, status);
}

}  // namespace
}  // namespace pellucor::kit
