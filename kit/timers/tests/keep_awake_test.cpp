/*
 * Checks a keep-awake session shared by several applications, from its stored form to the power
 * assertion. SharedKeepAwake is the data; KeepAwakeShare writes it, adopts what others write and
 * ends it by a timer; KeepAwakeHold turns a mode into an assertion. The share tests supply the
 * boot time and the running state through callbacks into fixture members, so a test changes the
 * member and then triggers a new check. They drain the loop before looking for one share's change
 * in another.
 */
#include "kit/timers/keep_awake.h"

#include "kit/shared/tests/shared_test_support.h"
#include "platform/foundation/system_clock_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace pellucor::kit {
namespace {

using platform::Date;
using Mode = SharedKeepAwake::Mode;
using Session = SharedKeepAwake::Session;

TEST(SharedKeepAwakeTest, ReadingFallsBackPerFieldAndWritesNoNulls) {
    auto odd = SharedKeepAwake::fromJson(Json::parse(R"({"session":{"mode":"screen"}})"));
    ASSERT_TRUE(odd && odd->session);
    // An unknown mode reads as display; missing dates read as the distant past, or as none where
    // the field is optional.
    EXPECT_EQ(*odd->session,
              (Session{Mode::display, std::nullopt, std::nullopt, Date::distantPast(), Date::distantPast()}));
    EXPECT_EQ(*encodeSharedJson(SharedKeepAwake{}.toJson()), R"({"version":1})");
    // With no minutes there is no end, and the until key is left out of the text.
    auto open = Session::make(std::nullopt, Mode::system, Date(5), Date(1));
    EXPECT_EQ(*encodeSharedJson(SharedKeepAwake{1, open}.toJson()),
              R"({"session":{"bootTime":1.0,"mode":"system","startedAt":5.0},"version":1})");
    EXPECT_FALSE(SharedKeepAwake::fromJson(Json::array()));
}

TEST(SharedKeepAwakeTest, LivenessAndTheMinutesBound) {
    auto timed = *Session::make(30, Mode::display, Date(100), Date(0));
    EXPECT_EQ(*timed.until, Date(100 + 1800));
    // The end itself is no longer live. The boot time may differ by up to 60 s: 60 against 0
    // passes, 61 does not.
    EXPECT_FALSE(timed.isLive(Date(1900), std::nullopt));
    EXPECT_TRUE(timed.isLive(Date(1899), Date(60)));
    EXPECT_FALSE(timed.isLive(Date(1899), Date(61)));
    // minutes × 60 past the integer range is refused, not wrapped.
    EXPECT_FALSE(Session::make(std::numeric_limits<std::int64_t>::max() / 60 + 1, Mode::display, Date(0), Date(0)));
    // So is an end no calendar writes (past 9999), which would show as no date.
    EXPECT_FALSE(Session::make(std::numeric_limits<std::int64_t>::max() / 60, Mode::display, Date(0), Date(0)));
    // 5 billion minutes is about 9,500 years and ends past 9999; 4 billion is about 7,600 years
    // and ends before it.
    EXPECT_FALSE(Session::make(5'000'000'000, Mode::display, Date(0), Date(0)));
    EXPECT_TRUE(Session::make(4'000'000'000, Mode::display, Date(0), Date(0)));
}

class KeepAwakeShareTest : public testing::SharedFolderFixture, public ::testing::Test {
  protected:
    std::shared_ptr<PellucorActivity> activity =
        PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *center);
    std::optional<Date> boot = Date(-1000);
    bool familyRunning = false;
    std::vector<std::optional<Session>> changes;

    std::shared_ptr<KeepAwakeShare> makeShare() {
        KeepAwakeShare::Dependencies dependencies;
        // These callbacks and onChange hold this, so a share must not be used after the fixture is
        // gone.
        dependencies.bootTime = [this] { return boot; };
        dependencies.familyRunning = [this] { return familyRunning; };
        dependencies.activity = activity.get();
        auto share = KeepAwakeShare::make(dependencies);
        share->onChange = [this](const std::optional<Session>& session) { changes.push_back(session); };
        return share;
    }
};

TEST_F(KeepAwakeShareTest, ATimedSessionEndsOnItsTimer) {
    auto share = makeShare();
    ASSERT_TRUE(share->start(30, Mode::display));
    EXPECT_EQ(share->session().value()->until, Date(1800));
    // The timer aims 0.1 s past the end, so the session is already over when it fires. Until then
    // the value stays, as the step to 600.05 shows.
    EXPECT_EQ(share->endTimer().fireDate(), Date(1800.1));
    EXPECT_EQ(share->endTimer().tolerance(), 0.5);
    ASSERT_TRUE(share->start(10, Mode::system));  // replaces it, and its timer
    EXPECT_EQ(share->endTimer().fireDate(), Date(600.1));
    loop.advance(600.05);
    EXPECT_TRUE(share->session().value());
    loop.advance(0.1);
    EXPECT_FALSE(share->session().value());
    EXPECT_FALSE(share->document().value().session);
    EXPECT_EQ(changes.back(), std::nullopt);
    EXPECT_FALSE(share->start(std::numeric_limits<std::int64_t>::max(), Mode::display));
    EXPECT_FALSE(share->document().value().session);
}

TEST_F(KeepAwakeShareTest, AnotherApplicationsSessionIsAdoptedAndItsModeKept) {
    auto first = makeShare();
    auto second = makeShare();
    first->start(std::nullopt, Mode::display);
    loop.drain();
    ASSERT_TRUE(second->session().value());
    // An open-ended session has no end to wait for, so no timer runs.
    EXPECT_FALSE(second->endTimer().isValid());
    const auto revision = second->document().revision();
    // Setting the mode it already has writes nothing; the real change below reaches the first
    // share.
    second->setMode(Mode::display);
    EXPECT_EQ(second->document().revision(), revision);
    second->setMode(Mode::system);
    loop.drain();
    EXPECT_EQ(first->session().value()->mode, Mode::system);

    familyRunning = true;
    first->stopUnlessFamilyRunning();
    EXPECT_TRUE(first->session().value());
    familyRunning = false;
    first->stopUnlessFamilyRunning();
    loop.drain();
    EXPECT_FALSE(second->session().value());
}

TEST_F(KeepAwakeShareTest, ASessionFromAnotherBootIsDropped) {
    auto share = makeShare();
    share->start(std::nullopt, Mode::display);
    // 60 s of difference still counts as the same boot; at 61 s the new share drops the session
    // and clears it from the document too.
    boot = Date(-1000 + 60);
    share->refresh();
    EXPECT_TRUE(share->session().value());
    boot = Date(-1000 + 61);
    auto later = makeShare();
    EXPECT_FALSE(later->session().value());
    EXPECT_FALSE(later->document().value().session);
}

TEST_F(KeepAwakeShareTest, ClockChangesAndWakeResync) {
    auto share = makeShare();
    share->start(30, Mode::display);
    loop.clock().setNow(Date(5000));  // forward past the end
    platform::NotificationCenter::defaultCenter().post(platform::systemClockDidChangeNotification);
    EXPECT_FALSE(share->session().value());

    share->start(30, Mode::display);  // until 6800
    loop.clock().setNow(Date(4000));  // back: the timer follows the time left
    platform::NotificationCenter::defaultCenter().post(platform::systemClockDidChangeNotification);
    // The end stays at 5000 + 1800, so after the step back to 4000 there are 2800 s left.
    EXPECT_EQ(share->endTimer().fireDate(), Date(6800.1));

    // Resuming from sleep checks the boot time again; the new one is far from the session's, so
    // the session ends.
    boot = Date(99999);
    activity->pause(PellucorActivity::Pause::asleep);
    activity->resume(PellucorActivity::Pause::asleep);
    EXPECT_FALSE(share->session().value());
}

TEST(KeepAwakeHoldTest, OneAssertionAtATimeAndRefusals) {
    platform::PowerAssertions assertions;
    KeepAwakeHold hold("Pellucor keep-awake", assertions);
    EXPECT_TRUE(hold.hold(Mode::display));
    // Asking for the same mode again keeps the one assertion; another mode replaces it, and no
    // mode lets it go.
    EXPECT_TRUE(hold.hold(Mode::display));
    ASSERT_EQ(assertions.held().size(), 1u);
    EXPECT_EQ(assertions.held().begin()->second,
              (platform::PowerAssertions::Assertion{"PreventUserIdleDisplaySleep", 255, "Pellucor keep-awake"}));
    EXPECT_TRUE(hold.hold(Mode::system));
    ASSERT_EQ(assertions.held().size(), 1u);
    EXPECT_EQ(assertions.held().begin()->second.type, "PreventUserIdleSystemSleep");
    EXPECT_TRUE(hold.hold(std::nullopt));
    EXPECT_TRUE(assertions.held().empty());
    EXPECT_TRUE(hold.hold(std::nullopt));

    // While pretending, hold reports success without an assertion; turning that off takes the real
    // one for the mode still asked for.
    hold.setPretends(true);
    EXPECT_TRUE(hold.hold(Mode::display));
    EXPECT_FALSE(hold.isReal());
    EXPECT_TRUE(assertions.held().empty());
    hold.setPretends(false);
    EXPECT_TRUE(hold.isReal());
    EXPECT_EQ(assertions.held().size(), 1u);

    assertions.setRefusing(true);
    // A refused change leaves nothing held: the display assertion from before is gone as well.
    EXPECT_FALSE(hold.hold(Mode::system));
    EXPECT_FALSE(hold.isHolding());
    EXPECT_TRUE(assertions.held().empty());
    hold.release();
}

}  // namespace
}  // namespace pellucor::kit
