/*
 * Checks the pomodoro state machine as a plain value and then the engine that stores runs and
 * wakes to end their phases. In the value tests a toggle starts a phase with an end date, and
 * settle, given the current time, moves the run past that end; times are passed in as offsets from
 * one fixed instant, so no clock is read. The engine tests start a virtual loop at the same
 * instant and advance it by hand. They also read the preferences directly, because an engine must
 * leave behind what the next engine over the same key needs.
 */
#include "kit/timers/pomodoro.h"

#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/virtual_main_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace pellucor::kit {
namespace {

using platform::Date;
using Kind = PomodoroRun::Ending::Kind;

// Days in UTC are 86400 seconds long, so ten + 86400 is surely the next day.
const DayCalendar utcCalendar{"UTC"};
// 2026-01-01 10:00:00 UTC.
const Date ten = Date::fromUnixTime(1767261600);

// A toggle on a fresh run starts its focus phase of 25 minutes, so the result ends at startedAt +
// 1500.
PomodoroRun runningFocus(Date startedAt) {
    PomodoroRun run;
    run.toggle(startedAt);
    return run;
}

TEST(PomodoroRunTest, TheCycleOfFourAndTheLateRule) {
    PomodoroRun run = runningFocus(ten);
    for (int round = 1; round <= 4; ++round) {
        // Copied before settling, because settle replaces endsAt with the end of the break.
        const Date end = *run.endsAt;
        EXPECT_EQ(run.settle(end, utcCalendar), (PomodoroRun::Ending{Kind::ended, PomodoroPhase::focus}));
        EXPECT_EQ(run.finished, round);
        EXPECT_EQ(run.phase, round < 4 ? PomodoroPhase::shortBreak : PomodoroPhase::longBreak);
        // The break is counted from the end of the focus phase: 300 seconds after rounds 1 to 3
        // and 900 after round 4.
        EXPECT_EQ(*run.endsAt, end + (round < 4 ? 300 : 900));
        const Date breakEnd = *run.endsAt;
        // A break that ends leaves the run idle in the focus phase, so the next round needs a
        // toggle of its own.
        run.settle(breakEnd, utcCalendar);
        EXPECT_FALSE(run.isActive());
        EXPECT_EQ(run.phase, PomodoroPhase::focus);
        run.toggle(breakEnd);
    }
    // The place in the cycle is back at 0 after the long break, while the day's count keeps its 4.
    EXPECT_EQ(run.finished, 0);
    EXPECT_EQ(run.count, 4);
    EXPECT_EQ(run.sessions.back().minutes, 25);

    // A focus phase settled more than 120 seconds after its end is late. Its session is still
    // recorded, with the true end rather than the time of settling, but the break does not start.
    // Exactly 120 seconds is still on time.
    PomodoroRun late = runningFocus(ten);
    EXPECT_EQ(late.settle(ten + 1500 + 121, utcCalendar).kind, Kind::endedLate);
    EXPECT_EQ(late.sessions.back().end, ten + 1500);
    EXPECT_FALSE(late.isRunning());
    PomodoroRun onTime = runningFocus(ten);
    EXPECT_EQ(onTime.settle(ten + 1500 + 120, utcCalendar).kind, Kind::ended);
}

TEST(PomodoroRunTest, ToggleSkipLengthsAndDays) {
    PomodoroRun run = runningFocus(ten);
    // The rest is rounded up to whole seconds, so 10.2 left becomes 11.
    run.toggle(ten + 1500 - 10.2);
    EXPECT_EQ(run.pausedLeft, 11);
    PomodoroRun overdue = runningFocus(ten);
    // Pausing 100 seconds after the end leaves 0, not -100.
    overdue.toggle(ten + 1600);
    EXPECT_EQ(overdue.pausedLeft, 0);

    // A skipped focus phase is not counted as finished: 3 stays 3, so a short break follows and
    // not the long one.
    PomodoroRun three = runningFocus(ten);
    three.finished = 3;
    three.skip(ten);
    EXPECT_EQ(three.phase, PomodoroPhase::shortBreak);
    EXPECT_TRUE(three.isRunning());
    EXPECT_EQ(three.finished, 3);

    PomodoroRun idle;
    // Lengths are held to 1 to 180 minutes: 0 becomes 1, or 60 seconds, and 500 becomes 180.
    idle.setLength(0, PomodoroPhase::focus);
    EXPECT_EQ(idle.duration, 60);
    idle.setLength(500, PomodoroPhase::focus);
    EXPECT_EQ(idle.lengths.focus, 180);
    // A phase under way keeps its 1500 seconds when the length is changed to 50 minutes.
    PomodoroRun busy = runningFocus(ten);
    busy.setLength(50, PomodoroPhase::focus);
    EXPECT_EQ(busy.duration, 1500);

    // The list keeps the newest 24 sessions while the count goes on. Of the ends ten + 0 to ten +
    // 24 the first is dropped, so the front is ten + 1.
    PomodoroRun day;
    for (int i = 0; i < 25; ++i)
        day.record({ten + i, 25}, ten, utcCalendar);
    EXPECT_EQ(day.count, 25);
    EXPECT_EQ(day.sessions.size(), 24u);
    EXPECT_EQ(day.sessions.front().end, ten + 1);
    // A session on a new day restarts the count at 1, and asking for the day before then gives 0.
    day.record({ten + 86400, 25}, ten + 86400, utcCalendar);
    EXPECT_EQ(day.count, 1);
    EXPECT_EQ(day.countOn(ten, utcCalendar), 0);
    day.count = std::numeric_limits<std::int64_t>::max();  // as a stored run may say
    // One more would overflow the signed count, so it stays at its maximum.
    day.record({ten + 86401, 25}, ten + 86400, utcCalendar);
    EXPECT_EQ(day.count, std::numeric_limits<std::int64_t>::max());
}

TEST(PomodoroRunTest, ReadingFallsBackPerField) {
    // Bad fields are repaired one by one and do not fail the whole run: 0 seconds becomes 1, 9
    // finished becomes 4 and a count of -2 becomes 0. The session without minutes is dropped, and
    // with both endsAt and pausedLeft present the paused rest gives way.
    auto run = PomodoroRun::fromJson(Json::parse(
        R"({"duration":0,"finished":9,"phase":"nap","endsAt":5,"pausedLeft":3,"count":-2,"sessions":[{"end":1}]})"));
    EXPECT_EQ(run.duration, 1);
    EXPECT_EQ(run.finished, 4);
    EXPECT_EQ(run.phase, PomodoroPhase::focus);
    EXPECT_FALSE(run.pausedLeft);
    EXPECT_EQ(run.count, 0);
    EXPECT_TRUE(run.sessions.empty());
    // Without a stored duration the length comes from the phase: 15 minutes are 900 seconds.
    EXPECT_EQ(PomodoroRun::fromJson(Json::parse(R"({"phase":"longBreak"})")).duration, 900);
    // A stored end past any clock still reads and counts down saturated.
    auto far = PomodoroRun::fromJson(Json::parse(R"({"endsAt":1e300})"));
    EXPECT_EQ(far.remaining(ten), INT64_MAX);
    far.toggle(ten);
    EXPECT_EQ(far.pausedLeft, INT64_MAX);
    EXPECT_EQ(PomodoroRun::fromJson(run.toJson()), run);
}

TEST(PomodoroRunTest, Timeline) {
    PomodoroRun run = runningFocus(ten);
    // Seen 600 seconds into the focus phase there are three moments: now, the focus end at 1500
    // and the break end at 1500 + 300 = 1800.
    auto moments = run.timeline(ten + 600, 10, utcCalendar);
    ASSERT_EQ(moments.size(), 3u);
    EXPECT_EQ(moments[1].date, ten + 1500);
    EXPECT_EQ(moments[1].value.phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(moments[2].date, ten + 1800);
    EXPECT_FALSE(moments[2].value.isActive());
    EXPECT_EQ(run.timeline(ten + 600, 2, utcCalendar).size(), 2u);
    // A limit of 0 still gives the present moment.
    EXPECT_EQ(run.timeline(ten + 600, 0, utcCalendar).size(), 1u);
    // One minute past the end is within the late limit, so the first moment is already in the
    // break. Ten minutes past is not: the run is idle and has nothing more to come.
    EXPECT_EQ(run.timeline(ten + 1500 + 60, 10, utcCalendar)[0].value.phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(run.timeline(ten + 1500 + 600, 10, utcCalendar).size(), 1u);
    EXPECT_EQ(PomodoroRun{}.timeline(ten, 10, utcCalendar).size(), 1u);
}

// Members are built in the order of declaration, and that order matters: the storage needs the
// folder's path and the defaults need the storage.
class PomodoroEngineTest : public ::testing::Test {
  protected:
    platform::testing::TemporaryFolder temporary;
    platform::VirtualMainLoop loop{ten};
    std::shared_ptr<platform::PreferencesStorage> storage =
        std::make_shared<platform::PreferencesStorage>(temporary.path());
    platform::UserDefaults defaults = *platform::UserDefaults::suite("app.ostermere.test", storage);
    const platform::UUID id = platform::UUID::random();
};

TEST_F(PomodoroEngineTest, TheAlarmEndsPhasesAndReportsOnTimeOnes) {
    auto engine = PomodoroEngine::make(defaults, "pomodoro.runs", {}, utcCalendar);
    std::vector<std::pair<PomodoroPhase, PomodoroPhase>> ends;
    engine->onPhaseEnd = [&](const platform::UUID&, PomodoroPhase ended, const PomodoroRun& now) {
        ends.emplace_back(ended, now.phase);
    };
    engine->toggle(id);
    // The alarm is set 0.05 seconds after the end, so the phase is already over when it fires.
    EXPECT_EQ(engine->alarm().fireDate(), ten + 1500.05);
    EXPECT_EQ(engine->alarm().tolerance(), 0.1);
    // The two steps stand on either side of 1500.05: first 1500.04, then 1500.06.
    loop.advance(1500.04);
    EXPECT_TRUE(ends.empty());
    loop.advance(0.02);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::pair(PomodoroPhase(PomodoroPhase::focus), PomodoroPhase(PomodoroPhase::shortBreak)));
    EXPECT_EQ(engine->run(id).sessions.size(), 1u);
    EXPECT_TRUE(defaults.data("pomodoro.runs"));

    // A second engine over the same key must read the same run, which shows that the change was
    // stored.
    auto again = PomodoroEngine::make(defaults, "pomodoro.runs", {}, utcCalendar);
    EXPECT_EQ(again->run(id), engine->run(id));
    engine->reset(id);
    // Once nothing but a default run is left, the key itself is removed.
    engine->update(PomodoroRun{}, id);
    EXPECT_FALSE(defaults.data("pomodoro.runs"));
}

TEST_F(PomodoroEngineTest, PhasesThatEndedWhileAwayAreSettledSilently) {
    // The focus phase ended 600 seconds before ten, well over the late limit. No loop time passes
    // before the checks, so the run is settled without waiting for an alarm.
    PomodoroRun run = runningFocus(ten - 1500 - 600);
    Json stored = {{id.uuidString(), run.toJson()}, {"not an id", run.toJson()}};
    const auto text = stored.dump();
    defaults.set("runs", platform::Data(text.begin(), text.end()));
    auto engine = PomodoroEngine::make(defaults, "runs", {}, utcCalendar);
    EXPECT_EQ(engine->runs().value().size(), 1u);
    EXPECT_EQ(engine->run(id).finished, 1);
    EXPECT_FALSE(engine->run(id).isActive());  // late: its break does not start

    // Stored data with no usable id gives no runs, and its key is removed.
    const std::string bad = R"({"x":1})";
    defaults.set("bad", platform::Data(bad.begin(), bad.end()));
    EXPECT_TRUE(PomodoroEngine::make(defaults, "bad", {}, utcCalendar)->runs().value().empty());
    EXPECT_FALSE(defaults.data("bad"));
}

}  // namespace
}  // namespace pellucor::kit
