#pragma once

// One exchange with Codex's app-server: the executable started by argument
// vector in a process group of its own, newline-delimited JSON requests for
// the account's rate limits, the answer as a live report. It never hangs:
// every read waits against one deadline, the buffer is capped, and the group
// is terminated, killed after a grace and reaped whatever the child does.

#include <optional>
#include <string>

#include "kit/usage/limits/ai_usage_home.h"
#include "kit/usage/model/ai_usage_report.h"

namespace pellucor::kit::AIUsageCodex {

struct AppServerLimits {
    // The whole exchange.
    double deadline = 20;
    // From the terminate signal to the kill of the child's group.
    double grace = 2;
    // Output kept waiting for a line feed.
    std::size_t largestBuffer = 4 << 20;
    std::string version = "0.1";
};

std::optional<AIUsageReport> askAppServer(const std::string& executable, const std::string& clientName,
                                          const std::string& clientTitle, const AIUsageHome& home,
                                          const AppServerLimits& limits = {});

}  // namespace pellucor::kit::AIUsageCodex
