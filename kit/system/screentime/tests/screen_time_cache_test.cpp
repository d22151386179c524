/*
 * Checks the screen-time cache by itself, with the current time passed to every call. Summaries
 * are found by the start of their day, and a single access answer is kept beside them with a
 * shorter life. An answer counts only while its age is neither negative nor at its limit.
 */
#include "kit/system/screentime/screen_time_cache.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Date;

const Date noon(800000000);

MacScreenTimeDay dayAt(Date start, double total = 0) {
    MacScreenTimeDay day;
    day.day = start;
    day.totalSeconds = total;
    return day;
}

TEST(ScreenTimeCache, SummariesAreFreshForLessThanThirtySeconds) {
    ScreenTimeCache cache;
    cache.storeSummary(dayAt(Date(0), 5), noon);
    EXPECT_EQ(cache.cachedSummary(Date(0), noon + 29.9), dayAt(Date(0), 5));
    EXPECT_EQ(cache.cachedSummary(Date(0), noon + 30), std::nullopt);
    // The day must match exactly; one second off is a miss.
    EXPECT_EQ(cache.cachedSummary(Date(1), noon), std::nullopt);
    // The clock set back: stale at once.
    EXPECT_EQ(cache.cachedSummary(Date(0), noon - 60), std::nullopt);
}

TEST(ScreenTimeCache, StoringReplacesTheDayAndDropsTheOld) {
    ScreenTimeCache cache;
    cache.storeSummary(dayAt(Date(0), 1), noon);
    cache.storeSummary(dayAt(Date(86400), 2), noon + 10);
    cache.storeSummary(dayAt(Date(0), 3), noon + 20);
    // Replacing the day restarted its age: 25 seconds since the store at +20, where the first
    // store would be 45 seconds old.
    EXPECT_EQ(cache.cachedSummary(Date(0), noon + 45)->totalSeconds, 3);
    // Storing also drops what is stale by then. At +40 day two, stored at +10, is 30 seconds old
    // and goes; day one, stored at +20, stays.
    cache.storeSummary(dayAt(Date(172800), 4), noon + 40);
    // Day two, stored 30 s ago, went with that store; set the clock back and
    // it would show if it were still there.
    EXPECT_EQ(cache.cachedSummary(Date(86400), noon + 20), std::nullopt);
    EXPECT_EQ(cache.cachedSummary(Date(0), noon + 40)->totalSeconds, 3);
}

TEST(ScreenTimeCache, AccessIsFreshForLessThanFiveSeconds) {
    ScreenTimeCache cache;
    EXPECT_EQ(cache.cachedAccess(noon), std::nullopt);
    cache.storeAccess(MacScreenTimeAccess::needsFullDiskAccess, noon);
    EXPECT_EQ(cache.cachedAccess(noon + 4.9), MacScreenTimeAccess::needsFullDiskAccess);
    EXPECT_EQ(cache.cachedAccess(noon + 5), std::nullopt);
    EXPECT_EQ(cache.cachedAccess(noon - 1), std::nullopt);
    cache.storeAccess(MacScreenTimeAccess::granted, noon + 5);
    EXPECT_EQ(cache.cachedAccess(noon + 6), MacScreenTimeAccess::granted);
    cache.storeSummary(dayAt(Date(0)), noon + 5);
    // Both answers would be one second old at +6 and still fresh, so only this call explains the
    // misses.
    cache.invalidate();
    EXPECT_EQ(cache.cachedAccess(noon + 6), std::nullopt);
    EXPECT_EQ(cache.cachedSummary(Date(0), noon + 6), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
