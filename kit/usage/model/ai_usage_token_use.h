#pragma once

// Tokens a tool spent: the latest five-hour window, the week and its seven
// days, and the last minute used; and the calendar-aware operations that build
// it from per-minute buckets and age it to the present. Every operation takes
// "now" as an argument and reads the user's current calendar afresh.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/foundation/date.h"

namespace pellucor::kit {

// Why a tool's tokens are not known: none of its counts has completed yet.
enum class AIUsageUnread {
    storeBusy,          // its writer held the lock past the wait
    storeNotAFile,      // a folder, FIFO or device where the store should be
    walNotAFile,        // the same where its side files should be
    shmNotAFile,        //
    journalNotAFile,    //
    storeNotPermitted,  // this user may not open it
    walNotPermitted,    // the same for one of its side files
    shmNotPermitted,    //
    journalNotPermitted,
    storeOtherShape,  // it opens, but holds no table the count can read
    storeUnreadable,  // damaged, not a database, or refused
};

// Unix minute → tokens booked in it.
using AIUsageMinutes = std::map<std::int64_t, std::int64_t>;

// Whole minutes since 1970, the fraction dropped toward zero.
std::int64_t aiUsageUnixMinute(double unixSeconds);

// Token counts come from other programs' files: a sum stops at the largest
// value rather than wrapping into a negative figure.
inline std::int64_t aiUsageSaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

struct AIUsageTokenUse {
    static constexpr double windowLength = 18000;
    // Seconds a reply may be stamped ahead of now and count: the clocks of
    // two hosts differ a little.
    static constexpr double clockSkew = 120;

    std::optional<platform::Date> windowStart;
    std::int64_t window = 0;
    platform::Date weekStart;
    std::int64_t week = 0;
    // Always seven entries; index 0 is the week's first day.
    std::vector<std::int64_t> days = std::vector<std::int64_t>(7, 0);
    std::optional<platform::Date> lastUsed;
    // The first minute that waits for its time; none when none does.
    std::optional<platform::Date> nextHeld;

    AIUsageTokenUse() = default;
    // Pads or cuts `days` to seven entries.
    AIUsageTokenUse(std::optional<platform::Date> windowStart, std::int64_t window, platform::Date weekStart,
                    std::int64_t week, std::vector<std::int64_t> days, std::optional<platform::Date> lastUsed);

    std::optional<platform::Date> windowEnd() const;
    bool isEmpty() const { return week == 0 && window == 0; }

    static platform::Date startOfWeek(platform::Date date);
    // Seconds since 1970: the earlier of a day ago and the week's start.
    static double countingHorizon(platform::Date now);
    // A minute past `now` and the skew waits for its time (a log written
    // where the clock runs ahead), the first named in `nextHeld`: the last
    // use and the window never start after `now`.
    static AIUsageTokenUse fromMinutes(const AIUsageMinutes& minutes, platform::Date weekStart, platform::Date now);
    static bool isNewWeek(platform::Date start, platform::Date oldStart);
    static std::optional<int> dayIndex(platform::Date date, platform::Date weekStart);

    // Aged to now: an ended window and a past week are dropped.
    AIUsageTokenUse current(platform::Date now) const;
    // Tokens of the day holding `date`, none outside the week.
    std::optional<std::int64_t> tokens(platform::Date date) const;

    friend bool operator==(const AIUsageTokenUse&, const AIUsageTokenUse&) = default;
};

}  // namespace pellucor::kit
