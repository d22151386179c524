/*
 * Drives the main RunLoop through a VirtualMainLoop whose time the tests advance by hand, so due
 * times can be compared exactly and without sleeping. Blocks made by note() log a label with the
 * virtual time at which they ran, and the tests compare that log's order and stamps. The last two
 * tests use loops of their own on the real clock, to cover stopping, waiting for another thread
 * and deadlines.
 */
#include "platform/foundation/run_loop.h"

#include "platform/foundation/virtual_main_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pellucor::platform {
namespace {

class MainLoopTest : public ::testing::Test {
  protected:
    // Members are built in the order written, so the virtual loop, set to Date(1000), exists
    // before RunLoop::main() is asked for.
    VirtualMainLoop virtualLoop{Date(1000)};
    RunLoop& main = RunLoop::main();
    std::vector<std::string> log;

    // std::to_string writes six decimals and the cut keeps four characters: 0.4 becomes "0.400000"
    // and then "0.40". From 10 seconds on only one decimal would be left. The block holds the
    // fixture by pointer, so it must not run after the test has ended.
    Block note(std::string what) {
        return [this, what] { log.push_back(what + "@" + std::to_string(virtualLoop.elapsed()).substr(0, 4)); };
    }
};

TEST_F(MainLoopTest, WorkItemRunsAtItsDueTimeAndNotBefore) {
    main.after(0.4, note("item"));
    virtualLoop.advance(0.39);
    EXPECT_TRUE(log.empty());
    virtualLoop.advance(0.5);  // steps to 0.4 exactly, not to 0.89
    EXPECT_EQ(log, (std::vector<std::string>{"item@0.40"}));
}

TEST_F(MainLoopTest, CancelledWorkItemNeverRuns) {
    // Both items are due at the same instant, so cancelling one must not take the other with it.
    auto item = main.after(0.4, note("cancelled"));
    auto kept = main.after(0.4, note("kept"));
    EXPECT_TRUE(item.isPending());
    item.cancel();
    virtualLoop.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"kept@0.40"}));
    EXPECT_TRUE(item.isCancelled());
    EXPECT_FALSE(kept.isPending());
    kept.cancel();  // after it ran: nothing to cancel
    EXPECT_FALSE(kept.isCancelled());
}

TEST_F(MainLoopTest, TimersFireInDueOrderAndRepeatingTimersKeepTheirPeriod) {
    auto poll = main.every(2, 0.5, note("poll"));
    main.at(Date(1000) + 3, 0.1, note("alarm"));
    main.after(1.5, note("debounce"));
    // Scheduled from inside a block at 0.3, so its delay of 1.0 counts from there and ends at
    // 1.30, ahead of the debounce at 1.50.
    main.after(0.3, [&] { main.after(1.0, note("chained")); });
    virtualLoop.advance(6.5);
    EXPECT_EQ(log, (std::vector<std::string>{"chained@1.30", "debounce@1.50", "poll@2.00", "alarm@3.00", "poll@4.00",
                                             "poll@6.00"}));
    EXPECT_EQ(poll.interval(), 2);
    EXPECT_EQ(poll.tolerance(), 0.5);
    // The poll fired at 2, 4 and 6 within the 6.5 seconds; the next is due at 8, which is
    // Date(1000) + 8.
    EXPECT_EQ(poll.fireDate(), Date(1008));
    poll.invalidate();
    virtualLoop.advance(10);
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(MainLoopTest, OneShotTimerAtADate) {
    auto past = main.at(Date(10), 0, note("past"));  // long gone: fires on the next pass
    auto later = main.at(Date(1005), 0.2, note("later"));
    virtualLoop.drain();
    EXPECT_EQ(log, (std::vector<std::string>{"past@0.00"}));
    EXPECT_FALSE(past.isValid());
    // Moves the timer forward from 5 seconds after the start to 2, and it must fire at the new
    // date only.
    later.setFireDate(Date(1002));
    virtualLoop.advance(3);
    EXPECT_EQ(log.back(), "later@2.00");
    EXPECT_FALSE(later.isValid());
    // A one-shot timer that has fired has no next date, which it reports as the distant future.
    EXPECT_EQ(later.fireDate(), Date::distantFuture());
}

TEST_F(MainLoopTest, FireDateThatIsNotANumberFiresOnTheNextPassAndDisturbsNoOtherTimer) {
    auto other = main.after(1, note("other"));
    auto moved = main.at(Date(1005), 0, note("moved"));
    // NaN compares false with every number, so as a due time it has no place in an order of
    // timers. It must count as due now and leave the other timer where it was.
    moved.setFireDate(Date(std::nan("")));
    EXPECT_TRUE(other.isPending());
    virtualLoop.drain();
    EXPECT_EQ(log, (std::vector<std::string>{"moved@0.00"}));

    auto again = main.every(1, 0, note("again"));
    again.setFireDate(Date(std::nan("")));
    again.invalidate();  // must take this timer off the loop, not another one
    virtualLoop.advance(2);
    EXPECT_EQ(log, (std::vector<std::string>{"moved@0.00", "other@1.00"}));
}

TEST_F(MainLoopTest, TimerInvalidatedFromItsOwnTickStops) {
    int ticks = 0;
    // Made empty first so that the block can refer to it; the real timer is assigned before time
    // moves. Five seconds would allow ten ticks, and the third one ends them.
    Timer timer;
    timer = main.every(0.5, 0, [&] {
        if (++ticks == 3) timer.invalidate();
    });
    virtualLoop.advance(5);
    EXPECT_EQ(ticks, 3);
}

TEST_F(MainLoopTest, AsyncRunsInOrderOnALaterPassNeverInline) {
    main.async([&] {
        log.push_back("a");
        main.async([&] { log.push_back("c"); });  // next pass
    });
    main.async([&] { log.push_back("b"); });
    EXPECT_TRUE(log.empty());
    // The pass runs only the two blocks queued before it began. The one that "a" adds meanwhile
    // waits for drain().
    EXPECT_EQ(main.runPass(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    virtualLoop.drain();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(MainLoopTest, WallClockChangeDoesNotMoveDelays) {
    main.after(1, note("delay"));
    // Moves the date but not the measured delay: after this jump it still takes two halves of a
    // second to reach 1.00, and the date ends at 5000 + 1.
    virtualLoop.clock().setNow(Date(5000));
    virtualLoop.advance(0.5);
    EXPECT_TRUE(log.empty());
    virtualLoop.advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"delay@1.00"}));
    EXPECT_EQ(Date::now(), Date(5001));
}

TEST_F(MainLoopTest, WorkFromAnotherThreadReachesTheMainLoop) {
    std::thread worker([&] { main.async([&] { log.push_back("from worker"); }); });
    // The worker only hands the block over; the block runs here, on the main loop, so the log
    // needs no lock.
    EXPECT_TRUE(virtualLoop.runUntil([&] { return !log.empty(); }));
    worker.join();
    EXPECT_EQ(log, (std::vector<std::string>{"from worker"}));
}

TEST(RealRunLoopTest, RunsUntilToldToStop) {
    RunLoop loop(Clock::real());
    std::vector<int> order;
    // Queued first but due later, so the async block must run before it; it also ends run().
    loop.after(0.01, [&] {
        order.push_back(2);
        loop.stop();
    });
    loop.async([&] { order.push_back(1); });
    loop.run();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(loop.isRunning());

    // Stopped from another thread while it waits with nothing to do.
    std::thread other([&] {
        // Waits until run() is under way, so that stop() meets a loop that is already running.
        while (!loop.isRunning())
            std::this_thread::yield();
        loop.stop();
    });
    loop.run();
    other.join();
}

// A block that keeps handing itself over (a helper that floods) neither
// hides the condition nor holds the wait past its deadline.
TEST(RealRunLoopTest, RunUntilLooksBetweenPassesOfAFlood) {
    RunLoop loop(Clock::real());
    // The bound lets a loop that fails to look between passes come back with too high a count
    // instead of hanging the test.
    constexpr int flood = 2'000'000;
    int ran = 0;
    std::function<void()> again = [&] {
        if (++ran < flood) loop.async(again);
    };
    loop.async(again);
    // Each pass runs one block, because the block it queues belongs to the next pass. The
    // condition is looked at in between, so the count stops at exactly 10.
    EXPECT_TRUE(loop.runUntil([&] { return ran >= 10; }, std::chrono::minutes(1)));
    EXPECT_EQ(ran, 10);
    // Even with no time to wait one pass is made, which takes the count from 10 to 11.
    EXPECT_FALSE(loop.runUntil([] { return false; }, std::chrono::milliseconds(0)));
    EXPECT_EQ(ran, 11);
}

}  // namespace
}  // namespace pellucor::platform
