/*
 * Compares processor time with wall time since begin and sleeps off the excess. begin and pause
 * must run on the same thread, as the processor clock is the calling thread's.
 */
#include "kit/usage/counters/ai_usage_pace.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace pellucor::kit {

namespace {

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

double AIUsagePace::uptimeNow() { return seconds(CLOCK_MONOTONIC); }
double AIUsagePace::threadProcessorTime() { return seconds(CLOCK_THREAD_CPUTIME_ID); }

AIUsagePace AIUsagePace::begin(double share) { return AIUsagePace{share, uptimeNow(), threadProcessorTime()}; }

void AIUsagePace::pause() const {
    const double used = threadProcessorTime() - cpu - 0.04;
    if (used <= 0) return;
    // With 0.15 s used at share 0.15, 1 s should have passed; after 0.7 s, 0.3 s are due.
    const double due = used / share - (uptimeNow() - wall);
    if (!(due > 0.01)) return;
    const double sleep = std::min(due, 0.5);
    timespec interval{static_cast<time_t>(sleep), static_cast<long>((sleep - std::floor(sleep)) * 1e9)};
    // A signal may cut this short; the next pause works out the rest.
    nanosleep(&interval, nullptr);
}

}  // namespace pellucor::kit
