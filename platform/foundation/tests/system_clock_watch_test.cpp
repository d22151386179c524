#include "platform/foundation/system_clock_watch.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pellucor::platform
