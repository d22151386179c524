#pragma once

// Everything the usage engine publishes at once: which tools are installed,
// one report per tool, which are being counted, and Claude's status line.

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "kit/usage/model/ai_usage_report.h"

namespace pellucor::kit {

struct AIUsageSnapshot {
    bool looked = false;
    // In the engine's configured order.
    std::vector<AIUsageTool> installed;
    std::map<AIUsageTool, AIUsageReport> reports;
    // Tools whose first count runs now.
    std::set<AIUsageTool> counting;
    std::set<AIUsageTool> counted;
    bool codexChecked = false;
    AIUsageStatusLineState claudeStatusLine;

    bool isCountingClaude() const { return counting.contains(AIUsageTool::claude); }
    bool hasCountedClaude() const { return counted.contains(AIUsageTool::claude); }
    std::optional<std::pair<AIUsageTool, AIUsageLimit>> busiestLimit(platform::Date now) const;
    std::optional<platform::Date> nextReset(platform::Date now) const;
    // Tools without limits whose token use, aged to now, is not empty.
    std::vector<AIUsageTool> activeTokenTools(platform::Date now) const;

    friend bool operator==(const AIUsageSnapshot&, const AIUsageSnapshot&) = default;
};

}  // namespace pellucor::kit
