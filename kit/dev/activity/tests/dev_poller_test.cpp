/*
 * Drives a poller on the virtual clock and counts its looks, so each expectation is exact to the
 * second. Keys switch the polling on and off, the activity pauses it, and the tests follow when a
 * look happens at once, on a tick or not at all.
 */
#include "kit/dev/activity/dev_poller.h"

#include <gtest/gtest.h>

#include "activity_test_world.h"

namespace pellucor::kit {
namespace {

// `test` is declared first and so destroyed last: the activity's destructor still removes its
// observers from the bus that `test` owns.
class DevPollerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        activity = PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *test.bus);
        poller = DevPoller::make(
            10, [this] { ++looks; }, *activity);
    }

    ActivityTestWorld test;
    std::shared_ptr<PellucorActivity> activity;
    std::shared_ptr<DevPoller> poller;
    int looks = 0;
};

TEST_F(DevPollerTest, TheFirstKeyLooksAtOnceThenEveryInterval) {
    poller->setWanted("a", true);
    EXPECT_EQ(looks, 1);
    ASSERT_TRUE(poller->timer());
    EXPECT_DOUBLE_EQ(poller->timer()->tolerance(), 2);
    test.loop.advance(10);
    EXPECT_EQ(looks, 2);
    test.loop.advance(10);
    EXPECT_EQ(looks, 3);
}

TEST_F(DevPollerTest, AReturningKeyLooksOnlyWhenALookIsDue) {
    struct Case {
        double away;
        int looksAtReturn;
    };
    // After 2 s the last look is still fresh. After 9 s a look is due although the interval is 10,
    // so the threshold lies below a full interval.
    for (Case c : {Case{2, 0}, Case{9, 1}}) {
        SCOPED_TRACE(c.away);
        poller->setWanted("a", true);
        const int before = looks;
        poller->setWanted("a", false);
        EXPECT_FALSE(poller->timer());
        test.loop.advance(c.away);
        poller->setWanted("a", true);
        EXPECT_EQ(looks - before, c.looksAtReturn);
        test.loop.advance(10);  // the next tick, a full interval after the return
        EXPECT_EQ(looks - before, c.looksAtReturn + 1);
        poller->setWanted("a", false);
        // Twenty idle seconds make the next case start with a look that is due, so `before` is
        // taken right after a fresh one.
        test.loop.advance(20);
    }
}

TEST_F(DevPollerTest, OnlyTheLastKeyStopsTheTimer) {
    poller->setWanted("a", true);
    test.loop.advance(4);
    poller->setWanted("b", true);
    poller->setWanted("a", false);
    // 4 + 6 reaches the tick at 10 s set by the first key; the second key neither looked nor
    // restarted the period.
    test.loop.advance(6);  // the old phase holds
    EXPECT_EQ(looks, 2);
    poller->setWanted("b", false);
    test.loop.advance(60);
    EXPECT_EQ(looks, 2);
}

TEST_F(DevPollerTest, APauseSilencesTicksAndItsEndLooksOnceIfDue) {
    poller->setWanted("a", true);
    activity->pause(PellucorActivity::Pause::locked);
    // The ticks at 10, 20 and 30 s are dropped, which leaves the last look 35 s old when the pause
    // ends.
    test.loop.advance(35);
    EXPECT_EQ(looks, 1);
    activity->resume(PellucorActivity::Pause::locked);
    EXPECT_EQ(looks, 2);
    test.loop.advance(5);  // ticks keep their old phase: 40 s
    EXPECT_EQ(looks, 3);

    activity->pause(PellucorActivity::Pause::away);
    test.loop.advance(1);
    activity->resume(PellucorActivity::Pause::away);  // last look 1 s old
    EXPECT_EQ(looks, 3);
}

TEST_F(DevPollerTest, ANewIntervalRestartsThePeriod) {
    poller->setWanted("a", true);
    test.loop.advance(5);
    poller->setInterval(10);
    test.loop.advance(5);
    EXPECT_EQ(looks, 2);  // same value: no reschedule
    test.loop.advance(3);
    // Set at 13 s, the new interval puts the next tick at 33 s: nothing at 32, a look at 33.
    poller->setInterval(20);
    test.loop.advance(19);
    EXPECT_EQ(looks, 2);
    test.loop.advance(1);
    EXPECT_EQ(looks, 3);
}

TEST_F(DevPollerTest, ALookInTheFutureIsNotDueButTicksStillLook) {
    poller->setWanted("a", true);
    // Setting the clock back an hour puts the last look in the future, yet the timer must still
    // fire after 10 s of loop time.
    test.loop.clock().setNow(platform::Date::now() - 3600);
    EXPECT_FALSE(poller->isDue());
    poller->setWanted("a", false);
    poller->setWanted("a", true);
    EXPECT_EQ(looks, 1);
    test.loop.advance(10);
    EXPECT_EQ(looks, 2);
}

TEST_F(DevPollerTest, LookNowIgnoresEveryRule) {
    // No key is wanted, the activity is paused and no time passes between the calls, yet both
    // look.
    activity->pause(PellucorActivity::Pause::asleep);
    poller->lookNow();
    poller->lookNow();
    EXPECT_EQ(looks, 2);
    EXPECT_TRUE(poller->lastLook());
}

TEST_F(DevPollerTest, AGonePollerIsNotWokenNorTicked) {
    poller->setWanted("a", true);
    // The activity has no way to remove a handler, so whatever the poller left there must do
    // nothing once it is gone.
    poller.reset();
    activity->pause(PellucorActivity::Pause::asleep);
    activity->resume(PellucorActivity::Pause::asleep);
    test.loop.advance(30);
    EXPECT_EQ(looks, 1);
}

}  // namespace
}  // namespace pellucor::kit
