#pragma once

// Keeps a count's processor use near a share of one processor: after a free
// 0.04 s of processor time, the counting thread sleeps in pauses of at most
// half a second whenever it ran ahead of share × the wall time since it began.

namespace pellucor::kit {

struct AIUsagePace {
    static constexpr double countShare = 0.15;

    double share = countShare;
    // Uptime that stops in sleep, and this thread's processor time, in seconds.
    double wall = 0;
    double cpu = 0;

    static AIUsagePace begin(double share = countShare);
    static double uptimeNow();
    static double threadProcessorTime();
    void pause() const;
};

}  // namespace pellucor::kit
