/*
 * Tests RunLoopThread, which runs a RunLoop on a thread of its own, SerialQueue, which runs blocks
 * in order on one thread, and the names these threads carry. Results come back through promises,
 * or through plain variables that are read only once stop() or the queue's destructor has ended
 * the other thread's work. Where delays matter, a VirtualClock is passed in, and they come due
 * when the test advances it.
 */
#include "platform/foundation/run_loop_thread.h"

#include "platform/foundation/serial_queue.h"
#include "platform/foundation/thread_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace pellucor::platform {
namespace {

using namespace std::chrono_literals;

// Returns once the thread has finished a whole pass after the call, so timers
// that were due by then have fired.
void roundTrip(RunLoopThread& thread) {
    std::promise<void> done;
    // The inner block is queued during a pass and so runs in a later one; by then the outer
    // block's pass is complete, timers included.
    thread.perform([&] { thread.perform([&] { done.set_value(); }); });
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
}

TEST(RunLoopThreadTest, StartReturnsOnceTheLoopRunsAndOnlyOnce) {
    RunLoopThread thread("worker");
    EXPECT_FALSE(thread.runLoop());
    EXPECT_TRUE(thread.start());
    ASSERT_TRUE(thread.runLoop());
    EXPECT_TRUE(thread.runLoop()->isRunning());
    // A second start() while the loop runs is refused and leaves the running loop alone.
    EXPECT_FALSE(thread.start());
    thread.stop();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.runLoop());
}

TEST(RunLoopThreadTest, RunsBlocksInOrderAndDropsThoseAfterStop) {
    RunLoopThread thread("worker");
    // Refused, so a caller waiting on it can give up.
    EXPECT_FALSE(thread.perform([] { ADD_FAILURE() << "ran before start"; }));
    thread.start();

    std::vector<int> order;  // touched only on the thread until it ends
    // The two promises fix the order of events: reached tells the test that the block is running,
    // and gate holds it there until another block has been queued behind it.
    std::promise<void> reached, gate;
    auto opened = gate.get_future().share();
    for (int i = 0; i < 100; ++i)
        thread.perform([&order, i] { order.push_back(i); });
    thread.perform([&] {
        reached.set_value();
        opened.wait();
        thread.stop();  // from a block of its own
    });
    reached.get_future().wait();
    bool ranAfterStop = false;
    thread.perform([&] { ranAfterStop = true; });  // queued, but behind the stop
    gate.set_value();
    // A thread cannot join itself, so the stop() inside the block cannot have waited for the end.
    // This one, from outside, does, and the plain variables may be read after it.
    thread.stop();
    EXPECT_FALSE(thread.perform([&] { ranAfterStop = true; }));

    EXPECT_FALSE(ranAfterStop);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(RunLoopThreadTest, TimersRunOnTheThreadsClock) {
    VirtualClock clock;
    RunLoopThread thread("timers", clock);
    thread.start();
    std::promise<double> fired;
    auto firedAt = fired.get_future();
    bool onThread = false;
    thread.runLoop()->after(1.0, [&] {
        onThread = thread.isCurrent();
        fired.set_value(clock.uptime());
    });
    clock.advance(0.5);
    // Gives the thread a full pass at 0.5, in which a timer firing too early would show. Without
    // it the check below could pass merely because the thread had not yet looked at the clock.
    roundTrip(thread);
    EXPECT_EQ(firedAt.wait_for(0s), std::future_status::timeout);
    clock.advance(0.5);
    ASSERT_EQ(firedAt.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(firedAt.get(), 1.0);
    thread.stop();
    EXPECT_TRUE(onThread);
}

TEST(ThreadNameTest, ProgramKeepsTheWholeNameAndTheOSGetsWholeCharactersUpTo15Bytes) {
    EXPECT_EQ(osThreadName("short"), "short");
    EXPECT_EQ(osThreadName("exactly15bytes!"), "exactly15bytes!");
    // The text before "·" fills exactly 15 bytes, so the cut falls between characters. In the next
    // case 14 digits and the two bytes of "·" make 16, so the whole character goes and 14 bytes
    // remain.
    EXPECT_EQ(osThreadName("Pellucor Mosaq · Finder (123)"), "Pellucor Mosaq ");
    EXPECT_EQ(osThreadName("12345678901234·"), "12345678901234");  // "·" would straddle the limit

    const std::string name = "Pellucor Mosaq · Finder (123)";
    RunLoopThread thread(name);
    thread.start();
    std::promise<std::pair<std::string, std::string>> names;
    thread.perform([&] { names.set_value({currentThreadName(), currentThreadOSName()}); });
    const auto [full, os] = names.get_future().get();
    EXPECT_EQ(full, name);
    EXPECT_EQ(os, "Pellucor Mosaq ");
}

TEST(SerialQueueTest, RunsInOrderOnItsOwnThreadAndFinishesHandedOverWork) {
    std::vector<int> order;
    bool wasCurrent = false;
    std::string threadName;
    {
        // The inner scope ends the queue before the results are read, so the variables its blocks
        // write need no lock.
        SerialQueue queue("app.ostermere.mosaq.signals");
        EXPECT_EQ(queue.label(), "app.ostermere.mosaq.signals");
        EXPECT_FALSE(queue.isCurrent());
        queue.async([&] {
            wasCurrent = queue.isCurrent();
            threadName = currentThreadName();
        });
        for (int i = 0; i < 50; ++i)
            queue.async([&order, i] { order.push_back(i); });
    }  // the destructor lets all fifty run
    EXPECT_TRUE(wasCurrent);
    EXPECT_EQ(threadName, "app.ostermere.mosaq.signals");
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SerialQueueTest, DelaysRunOnTheQueuesClock) {
    VirtualClock clock;
    SerialQueue queue("delays", clock);
    std::promise<double> ran;
    auto item = queue.after(2, [&] { ran.set_value(clock.uptime()); });
    // Due at 1, before the kept item at 2, so if the cancellation failed, the same advance would
    // make it due as well.
    auto cancelled = queue.after(1, [] { ADD_FAILURE() << "cancelled work ran"; });
    cancelled.cancel();
    // The virtual clock goes to 2 in one step and stays there, so the block reads exactly 2.0
    // however late its thread wakes.
    clock.advance(2);
    auto when = ran.get_future();
    ASSERT_EQ(when.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(when.get(), 2.0);
}

}  // namespace
}  // namespace pellucor::platform
