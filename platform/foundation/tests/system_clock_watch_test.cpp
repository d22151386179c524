#include "platform/foundation/system_clock_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace pellucor::platform {
namespace {

// Setting the clock needs privileges a test has not: this checks that the
// watch is armed and that its thread ends with it.
TEST(SystemClockWatchTest, StartsAndStopsItsThread) {
    for (int round = 0; round < 3; ++round) {
        auto watch = SystemClockWatch::start();
        EXPECT_TRUE(watch);
    }
}

// An expiry that lies behind the clock (32-bit seconds past 2038, a clock
// shifted under the watch) wakes the watch once; it then re-arms from now
// instead of waking at once again and again.
TEST(SystemClockWatchTest, TimerArmedInThePastWakesOnceThenIdles) {
    auto watch = SystemClockWatch::start(1);
    ASSERT_TRUE(watch);
    for (int waited = 0; waited < 10'000 && watch->expiries() == 0; ++waited)
        ::poll(nullptr, 0, 1);
    EXPECT_EQ(watch->expiries(), 1u);
    // A spinning watch counts thousands in this time.
    for (int waited = 0; waited < 200 && watch->expiries() == 1; ++waited)
        ::poll(nullptr, 0, 1);
    EXPECT_EQ(watch->expiries(), 1u);
}

}  // namespace
}  // namespace pellucor::platform
