/*
 * Checks that pauses add up and that handlers run only at the edges between active and paused.
 * Changes come from the simulated desktop or from direct calls to `pause` and `resume`, and the
 * fixture counts how often each kind of handler runs.
 */
#include "kit/dev/activity/pellucor_activity.h"

#include <gtest/gtest.h>

#include "activity_test_world.h"
#include "platform/foundation/notification_center.h"

namespace pellucor::kit {
namespace {

using Pause = PellucorActivity::Pause;

class PellucorActivityTest : public ::testing::Test {
  protected:
    // The handlers are attached after construction, so a pause found while constructing is not
    // counted.
    std::shared_ptr<PellucorActivity> make() {
        auto made = PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *test.bus);
        made->onPause([this] { ++pauses; });
        made->onWake([this] { ++wakes; });
        return made;
    }

    ActivityTestWorld test;
    int pauses = 0;
    int wakes = 0;
};

TEST_F(PellucorActivityTest, HandlersRunOnlyOnTheTransitions) {
    auto activity = make();
    test.world->setSystemAsleep(true);
    test.world->setScreenLocked(true);
    // Lock changes travel over the distributed bus and must be delivered before they can be
    // checked; the sleep changes below are checked at once.
    test.deliver();
    EXPECT_EQ(activity->pauses(), (std::set<Pause>{Pause::asleep, Pause::locked}));
    EXPECT_EQ(pauses, 1);
    test.world->setSystemAsleep(false);
    EXPECT_EQ(wakes, 0);  // still locked
    test.world->setScreenLocked(false);
    test.deliver();
    EXPECT_TRUE(activity->isActive());
    EXPECT_EQ(wakes, 1);

    activity->pause(Pause::asleep);
    activity->pause(Pause::asleep);
    EXPECT_EQ(pauses, 2);
    activity->resume(Pause::away);  // not in effect
    EXPECT_EQ(wakes, 1);
    activity->resume(Pause::asleep);
    activity->resume(Pause::asleep);
    EXPECT_EQ(wakes, 2);
}

TEST_F(PellucorActivityTest, EachDesktopChangeHasItsPause) {
    auto activity = make();
    test.world->setScreensAsleep(true);
    EXPECT_EQ(activity->pauses(), std::set<Pause>{Pause::displaysAsleep});
    test.world->setScreensAsleep(false);
    test.world->setSessionActive(false);
    EXPECT_EQ(activity->pauses(), std::set<Pause>{Pause::away});
    test.world->setSessionActive(true);
    EXPECT_TRUE(activity->isActive());
    // The set became empty between the two changes, so each one counts as a pause and a wake of
    // its own.
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(wakes, 2);
}

TEST_F(PellucorActivityTest, MadeWhileLockedStartsPausedWithoutHandlers) {
    test.world->setScreenLocked(true);
    // Delivers the lock notice before the instance exists, so `locked` can only come from the
    // query in its constructor.
    test.deliver();
    auto activity = make();
    EXPECT_FALSE(activity->isActive());
    EXPECT_EQ(pauses, 0);
    test.world->setScreenLocked(false);
    test.deliver();
    EXPECT_TRUE(activity->isActive());
    // A wake handler can therefore run without any pause handler having run before it.
    EXPECT_EQ(wakes, 1);
}

TEST_F(PellucorActivityTest, ARemovedInstanceHearsNothing) {
    auto activity = make();
    activity.reset();
    test.world->setSystemAsleep(true);
    EXPECT_EQ(pauses, 0);
}

TEST_F(PellucorActivityTest, TheTimerDropsTicksWhilePaused) {
    auto activity = make();
    int ticks = 0;
    auto timer = activity->repeatingTimer(10, std::nullopt, [&] { ++ticks; });
    EXPECT_DOUBLE_EQ(timer.tolerance(), 2);
    // An explicit zero must not be taken for a missing tolerance.
    EXPECT_DOUBLE_EQ(activity->repeatingTimer(10, 0.0, [] {}).tolerance(), 0);
    test.loop.advance(10);
    EXPECT_EQ(ticks, 1);
    activity->pause(Pause::displaysAsleep);
    // The ticks at 20, 30 and 40 s are dropped. The timer keeps its phase, so the next one that
    // counts comes at 50 s.
    test.loop.advance(30);
    EXPECT_EQ(ticks, 1);
    activity->resume(Pause::displaysAsleep);
    EXPECT_EQ(ticks, 1);  // nothing made up
    test.loop.advance(10);
    EXPECT_EQ(ticks, 2);
    // The handler refers to the local `ticks`, so the timer is stopped before that goes out of
    // scope.
    timer.invalidate();
}

}  // namespace
}  // namespace pellucor::kit
