/*
 * Drives the two calendar models, agenda and month events, through their life: demands under
 * string keys start a model, the last one withdrawn stops it after a delay, and reads in between
 * fill its published list. Reads run on the reader's own queue and come back on the main loop, so
 * a test advances the virtual clock for timers and turns the loop for results; a list checked
 * before settling may not be filled yet. The store can hold reads back, which lets a test change
 * the model while one is under way.
 */
#include "kit/calendar/calendar_agenda.h"
#include "kit/calendar/calendar_month_events.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

using platform::Calendar;
using platform::CalendarStore;
using platform::Date;

// New York in April 2026 is four hours behind UTC.
Date agendaAt(const std::string& local) { return *Date::fromISO8601("2026-" + local + ":00-04:00"); }

// The id serves as both identifiers and as the title, so expected lists can name events by it.
platform::StoreEvent agendaStoreEvent(std::string id, const std::string& start, const std::string& end) {
    platform::StoreEvent event;
    event.calendarItemIdentifier = id;
    event.eventIdentifier = id;
    event.editTexts().title = id;
    event.startDate = agendaAt(start);
    event.endDate = agendaAt(end);
    return event;
}

std::string titles(const std::vector<AgendaEvent>& events) {
    std::string out;
    for (const auto& event : events)
        out += event.title.str() + " ";
    return out;
}

// Ends in reverse order of construction: a derived fixture lets go of its model first, then the
// calendar is put back, then store and loop end, so both outlive the fixture's hold on the model.
class CalendarModelTest : public testing::Test {
  protected:
    // Now is 15:00 by default, an hour before "review" begins. A derived fixture can pass another
    // time, which is in force before its own members are made.
    explicit CalendarModelTest(const char* now = "04-15T15:00") : loop(agendaAt(now)) {
        previousCalendar =
            Calendar::installCurrent(Calendar(Calendar::Identifier::gregorian, "America/New_York", "en_US", 2));
        store.setTimeZone("America/New_York");
        store.setAuthorizationStatus(static_cast<int>(platform::CalendarAuthorization::fullAccess));
        store.addEvent(agendaStoreEvent("review", "04-15T16:00", "04-15T17:00"));
    }
    ~CalendarModelTest() override { Calendar::installCurrent(previousCalendar); }

    // Until the reads handed to the reader's queue have come back.
    void settle(CalendarEventsModel& model) {
        // ASSERT returns from this helper only; if the wait fails, the calling test still runs on.
        ASSERT_TRUE(loop.runUntil([&] { return !model.isReading(); }));
    }

    platform::VirtualMainLoop loop;
    std::optional<Calendar> previousCalendar;
    CalendarStore store;
};

class CalendarAgendaTest : public CalendarModelTest {
  protected:
    // Made after the base fixture is ready, so it finds access granted and the calendar installed.
    std::shared_ptr<CalendarAgenda> agenda = CalendarAgenda::make(store);
};

TEST_F(CalendarAgendaTest, DemandsStartItAndTheLastWithdrawnStopsIt2SecondsLater) {
    EXPECT_EQ(*agenda->access, AgendaAccess::granted);
    // Withdrawing a key that was never set must neither start the agenda nor set off the delayed
    // stop.
    agenda->setDemand("nobody", false);
    EXPECT_FALSE(*agenda->isRunning);
    EXPECT_FALSE(agenda->isStopPending());

    agenda->setDemand("a", true);
    agenda->setDemand("b", true);
    EXPECT_TRUE(*agenda->isRunning);
    EXPECT_EQ(agenda->observerCount(), 5u);
    settle(*agenda);
    EXPECT_EQ(titles(*agenda->events), "review ");
    EXPECT_TRUE(*agenda->hasRead);

    agenda->setDemand("a", false);
    EXPECT_FALSE(agenda->isStopPending());
    agenda->setDemand("b", false);
    // 1.9 + 0.1 makes the full delay of 2 seconds: just before it the agenda still runs, at it the
    // agenda stops. Observers and timer go then, while the last list stays published.
    loop.advance(1.9);
    EXPECT_TRUE(*agenda->isRunning);
    loop.advance(0.1);
    EXPECT_FALSE(*agenda->isRunning);
    EXPECT_EQ(agenda->observerCount(), 0u);
    EXPECT_FALSE(agenda->midnightTimer().isValid());
    EXPECT_EQ(titles(*agenda->events), "review ");
}

TEST_F(CalendarAgendaTest, ADemandBackWithinTheDelayKeepsItRunningAndReadsOnlyWithoutAccess) {
    agenda->setDemand("a", true);
    settle(*agenda);
    const size_t reads = store.readCount();
    agenda->setDemand("a", false);
    loop.advance(1.0);
    agenda->setDemand("b", true);
    // Well past the moment the withdrawn demand would have stopped it, so the pending stop must
    // have been cancelled.
    loop.advance(5.0);
    EXPECT_TRUE(*agenda->isRunning);
    EXPECT_FALSE(agenda->isReading());
    EXPECT_EQ(store.readCount(), reads);

    // Once the agenda has seen access go, a demand back reads again.
    store.setAuthorizationStatus(static_cast<int>(platform::CalendarAuthorization::denied));
    // The agenda learns of lost access from a read; changing the store's status alone does not
    // tell it.
    agenda->refresh();
    settle(*agenda);
    EXPECT_EQ(*agenda->access, AgendaAccess::denied);
    store.setAuthorizationStatus(static_cast<int>(platform::CalendarAuthorization::fullAccess));
    agenda->setDemand("b", false);
    loop.advance(1.0);
    agenda->setDemand("b", true);
    // Having seen no access, the agenda reads as soon as the demand is back, although it never
    // stopped in between.
    EXPECT_TRUE(agenda->isReading());
    settle(*agenda);
    EXPECT_EQ(*agenda->access, AgendaAccess::granted);
    EXPECT_EQ(titles(*agenda->events), "review ");
}

TEST_F(CalendarAgendaTest, RefreshesDuringAReadGiveOneMoreRead) {
    store.setReadsHeld(true);
    agenda->setDemand("a", true);
    // The first read is held under way, so these two and the store's notice below only ask for
    // another. The three become one follow-up, 2 reads in all.
    agenda->refresh();
    agenda->refresh();
    platform::NotificationCenter::defaultCenter().post(platform::EKEventStoreChangedNotification);
    store.setReadsHeld(false);
    // The follow-up may already be back by the time the first is seen.
    ASSERT_TRUE(loop.runUntil([&] { return store.readCount() == 2 && !agenda->isReading(); }));
    // The condition is never true, so the loop turns for the 50 ms allowed, in which a third read
    // would have the chance to show.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(store.readCount(), 2u);
}

TEST_F(CalendarAgendaTest, AResultOfAnEarlierRunIsDropped) {
    store.setReadsHeld(true);
    agenda->setDemand("a", true);
    agenda->setDemand("a", false);
    // Runs out the stop delay while the read is still held, so its answer belongs to a run that is
    // over.
    loop.advance(2.0);
    EXPECT_FALSE(*agenda->isRunning);
    // The first run's answer comes after the stop, and after a new start.
    agenda->setDemand("a", true);
    store.setReadsHeld(false);
    ASSERT_TRUE(loop.runUntil([&] { return store.readCount() >= 1; }));
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    // One read for each run: the new one needs its own, as the earlier answer is dropped.
    EXPECT_EQ(store.readCount(), 2u);
    EXPECT_TRUE(*agenda->hasRead);
    agenda->setDemand("a", false);
    loop.advance(2.0);
    store.setReadsHeld(true);
    // Lies within the span, so the list would show it if the answer of the stopped run were taken.
    store.addEvent(agendaStoreEvent("late", "04-15T18:00", "04-15T19:00"));
    agenda->setDemand("a", true);
    agenda->setDemand("a", false);
    loop.advance(2.0);
    store.setReadsHeld(false);
    loop.runUntil([&] { return store.readCount() >= 3; });
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(titles(*agenda->events), "review ");
}

TEST_F(CalendarAgendaTest, TheMidnightTimerIsArmedForOneSecondAfterTheNextMidnight) {
    // Set before the demand, as starting is what arms the timer.
    loop.clock().setNow(*Date::fromISO8601("2026-04-15T23:59:59-04:00"));
    agenda->setDemand("a", true);
    settle(*agenda);
    ASSERT_TRUE(agenda->midnightTimer().isValid());
    EXPECT_EQ(agenda->midnightTimer().fireDate(), agendaAt("04-16T00:00") + 1);
    EXPECT_EQ(agenda->midnightTimer().tolerance(), 5.0);
    const size_t reads = store.readCount();
    // From 23:59:59 this reaches 00:00:01, the fire date. Firing causes one more read and arms the
    // timer for the midnight after.
    loop.advance(2.0);
    ASSERT_TRUE(loop.runUntil([&] { return store.readCount() == reads + 1 && !agenda->isReading(); }));
    EXPECT_EQ(agenda->midnightTimer().fireDate(), agendaAt("04-17T00:00") + 1);
}

TEST_F(CalendarAgendaTest, DemoModeShowsItsListSortedAndIgnoresReadsUnderWay) {
    AgendaEvent timed{"t@1", std::nullopt, "Timed", agendaAt("04-15T09:00"), agendaAt("04-15T10:00")};
    AgendaEvent allDay{"a@1", std::nullopt, "Holiday", agendaAt("04-15T12:00"), agendaAt("04-16T00:00"), true};
    agenda->setDemand("a", true);
    // The loop has not turned since the demand, so its read is still to be answered and must not
    // replace this list. Holiday starts later than Timed but is all-day, so it comes first.
    agenda->setDemo(std::vector<AgendaEvent>{timed, allDay});
    EXPECT_EQ(titles(*agenda->events), "Holiday Timed ");
    EXPECT_EQ(*agenda->access, AgendaAccess::granted);
    settle(*agenda);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(titles(*agenda->events), "Holiday Timed ");
    agenda->refresh();
    EXPECT_FALSE(agenda->isReading());

    agenda->setDemoClockOffset(3600);
    EXPECT_EQ(agenda->clockDate(agendaAt("04-15T09:00")), agendaAt("04-15T10:00"));
    agenda->openEvent(timed);
    // Leaving demo mode sets the clock offset back to 0 and empties the list, so no demo event
    // stays. The demand "a" still holds, so a read starts at once.
    agenda->setDemo(std::nullopt);
    EXPECT_EQ(*agenda->demoClockOffset, 0.0);
    EXPECT_EQ(agenda->clockDate(agendaAt("04-15T09:00")), agendaAt("04-15T09:00"));
    EXPECT_TRUE(agenda->events->empty());
    EXPECT_FALSE(*agenda->hasRead);
    EXPECT_TRUE(agenda->isReading());
    settle(*agenda);
    EXPECT_EQ(titles(*agenda->events), "review ");
}

TEST_F(CalendarAgendaTest, AReadWithNothingNewSendsNoChangeNotice) {
    agenda->setDemand("a", true);
    settle(*agenda);
    int notices = 0;
    // Subscribed once the first read is in, so only the refresh can count. Its result equals what
    // is published, and a notice would make observers update for nothing.
    auto subscription = agenda->objectWillChange.subscribe([&] { ++notices; });
    agenda->refresh();
    settle(*agenda);
    EXPECT_EQ(notices, 0);
}

TEST_F(CalendarAgendaTest, WithoutAnAnswerYetNothingIsReadAndNoStoreIsMade) {
    store.setAuthorizationStatus(static_cast<int>(platform::CalendarAuthorization::notDetermined));
    // The count is not tied to this test's store, so it is compared with its value before the
    // demand.
    const int made = platform::EventStore::madeCount();
    agenda->setDemand("a", true);
    settle(*agenda);
    EXPECT_EQ(*agenda->access, AgendaAccess::notAsked);
    EXPECT_TRUE(agenda->events->empty());
    EXPECT_TRUE(*agenda->hasRead);
    EXPECT_EQ(platform::EventStore::madeCount(), made);
}

TEST_F(CalendarAgendaTest, AnAccessRequestAnsweredWhileStoppedRepublishesAccessAndReadsNothing) {
    store.setAuthorizationStatus(static_cast<int>(platform::CalendarAuthorization::notDetermined));
    // The fixture's agenda saw access granted when it was made; this one starts from the changed
    // status. It gets no demand, so it does not run and the answer to the request leads to no
    // read.
    auto fresh = CalendarAgenda::make(store);
    EXPECT_EQ(*fresh->access, AgendaAccess::notAsked);
    fresh->requestAccess();
    ASSERT_TRUE(loop.runUntil([&] { return *fresh->access == AgendaAccess::granted; }));
    EXPECT_FALSE(fresh->isReading());
    // The store handle is let go on the reader's queue, possibly after access is published, so the
    // loop turns until it is gone.
    loop.runUntil([] { return platform::EventStore::liveCount() == 0; });
    EXPECT_EQ(platform::EventStore::liveCount(), 0);
}

TEST_F(CalendarAgendaTest, TheReaderLeavesOutCancelledEventsAndInvitationsTheUserDeclined) {
    auto cancelled = agendaStoreEvent("cancelled", "04-15T09:00", "04-15T10:00");
    cancelled.status = platform::EventStatus::canceled;
    auto declined = agendaStoreEvent("declined", "04-15T09:00", "04-15T10:00");
    // The flag after the address marks the user's own entry. A refusal counts only there, so
    // othersDeclined below stays in.
    declined.editTexts().attendees = {{"me@example.com", true, platform::ParticipantStatus::declined}};
    auto unanswered = agendaStoreEvent("unanswered", "04-15T09:00", "04-15T10:00");
    unanswered.editTexts().attendees = {{"me@example.com", true, platform::ParticipantStatus::pending}};
    auto othersDeclined = agendaStoreEvent("othersDeclined", "04-15T09:00", "04-15T10:00");
    othersDeclined.editTexts().attendees = {{"me@example.com", true, platform::ParticipantStatus::accepted},
                                            {"you@example.com", false, platform::ParticipantStatus::declined}};
    auto undated = agendaStoreEvent("undated", "04-15T09:00", "04-15T10:00");
    undated.startDate.reset();
    auto nextWeek = agendaStoreEvent("nextWeek", "04-23T09:00", "04-23T10:00");
    // Late on the 22nd and still in the span that starts on the 15th, while nextWeek, on the 23rd,
    // is out.
    auto lastDay = agendaStoreEvent("lastDay", "04-22T23:00", "04-22T23:30");
    for (auto& event : {cancelled, declined, unanswered, othersDeclined, undated, nextWeek, lastDay})
        store.addEvent(event);
    agenda->setDemand("a", true);
    settle(*agenda);
    EXPECT_EQ(titles(*agenda->events), "othersDeclined unanswered review lastDay ");
}

TEST_F(CalendarAgendaTest, OpeningEventsCalendarAndMeetingLinks) {
    auto& desktop = platform::Desktop::reset();
    desktop.installApplication(CalendarAgenda::calendarBundleIdentifier, "/Applications/Calendar.app");
    // The space must be encoded as %20 in the opened link, while the slash is kept.
    auto withCall = agendaStoreEvent("id/with space", "04-15T16:00", "04-15T17:00");
    // The query has characters that mean something to a shell; the link must be opened exactly as
    // it stands.
    withCall.editTexts().notes = "Join: https://acme.zoom.us/j/123?pwd=a;b&c=$(reboot)";
    auto event = *AgendaEvent::from(withCall);
    EXPECT_TRUE(agenda->openCall(event));
    agenda->openEvent(event);
    AgendaEvent noIdentifier = event;
    noIdentifier.eventIdentifier.reset();
    // With no identifier to link to, Calendar itself is opened, which is the one application
    // counted below.
    agenda->openEvent(noIdentifier);
    agenda->openPrivacySettings();
    // A call a client made by hand is opened only when it is what it says.
    AgendaEvent forged = event;
    forged.call = AgendaCall{AgendaCallService::zoom, *platform::Url::parse("file:///etc/passwd")};
    EXPECT_FALSE(agenda->openCall(forged));
    forged.call.reset();
    EXPECT_FALSE(agenda->openCall(forged));
    EXPECT_EQ(desktop.openedURLs(), (std::vector<std::string>{"https://acme.zoom.us/j/123?pwd=a;b&c=$(reboot)",
                                                              "ical://ekevent/id/with%20space?method=show&options=more",
                                                              CalendarAgenda::privacySettingsURL}));
    ASSERT_EQ(desktop.openedApplications().size(), 1u);
    EXPECT_EQ(desktop.openedApplications()[0].url, "/Applications/Calendar.app");
}

TEST(CalendarAgendaDemand, AViewDemandsWhileOnScreenAndActiveUnderItsOwnKey) {
    platform::VirtualMainLoop loop;
    CalendarStore store;
    auto agenda = CalendarAgenda::make(store);
    // A demand needs both states, on screen and active: appearing while inactive makes none.
    // Disappearing withdraws it but the active state is remembered, so the next appear is enough.
    CalendarAgendaDemand view(true, agenda);
    EXPECT_TRUE(view.key().starts_with("view."));
    // 5 characters of prefix and 36 of a UUID, whose hex digits are in upper case.
    EXPECT_EQ(view.key().size(), 41u);
    EXPECT_EQ(view.key().substr(5).find_first_of("abcdef"), std::string::npos);
    view.setActive(false);
    EXPECT_TRUE(agenda->demands().empty());
    view.appear();
    EXPECT_TRUE(agenda->demands().empty());
    view.setActive(true);
    EXPECT_EQ(agenda->demands(), std::set<std::string>{view.key()});
    view.disappear();
    EXPECT_TRUE(agenda->demands().empty());
    view.appear();
    EXPECT_EQ(agenda->demands(), std::set<std::string>{view.key()});
    // Waits for the read the demand began, so that it is not left under way when agenda, store and
    // loop end.
    loop.runUntil([&] { return !agenda->isReading(); });
}

class CalendarMonthEventsTest : public CalendarModelTest {
  protected:
    // 1 April 2026 is a Wednesday, so the month's first week reaches back into March. The events
    // added here lie near both edges of the span.
    CalendarMonthEventsTest() : CalendarModelTest("04-01T12:00") {
        store.addEvent(agendaStoreEvent("march30", "03-30T09:00", "03-30T10:00"));
        store.addEvent(agendaStoreEvent("march31", "03-31T09:00", "03-31T10:00"));
        store.addEvent(agendaStoreEvent("june", "06-30T09:00", "06-30T10:00"));
        store.addEvent(agendaStoreEvent("july", "07-01T09:00", "07-01T10:00"));
    }
    std::shared_ptr<CalendarMonthEvents> month = CalendarMonthEvents::make(store);
};

TEST_F(CalendarMonthEventsTest, TheSpanStartsWithTheWeekOfTheFirstOfTheMonth) {
    month->setDemand("grid", true);
    settle(*month);
    EXPECT_EQ(titles(*month->events), "march30 march31 review june ");
    // Later in the month the week lies inside it.
    month->setDemand("grid", false);
    // Lets the stop go through. Within the delay the model would keep running and not read the new
    // span.
    loop.advance(2.0);
    loop.clock().setNow(agendaAt("04-15T12:00"));
    month->setDemand("grid", true);
    settle(*month);
    // By the 15th the March days have dropped out; the far end is unchanged, with june in and july
    // out.
    EXPECT_EQ(titles(*month->events), "review june ");
}

TEST_F(CalendarMonthEventsTest, KeysCountOnceAndRefreshesCollapse) {
    month->setDemand("grid", true);
    month->setDemand("grid", true);
    month->refresh();
    month->refresh();
    month->refresh();
    // The queue may or may not have taken the first read by now, so the check below is a limit,
    // not an exact count: that read and one follow-up for the three refreshes.
    const size_t before = store.readCount();
    ASSERT_TRUE(loop.runUntil([&] { return *month->hasRead; }));
    settle(*month);
    loop.drain();
    EXPECT_LE(store.readCount(), before + 2);
    // The key was set twice but is held once, so one withdrawal is enough to stop.
    month->setDemand("grid", false);
    loop.advance(2.0);
    EXPECT_FALSE(*month->isRunning);
    EXPECT_EQ(month->observerCount(), 0u);
}

}  // namespace
}  // namespace pellucor::kit
