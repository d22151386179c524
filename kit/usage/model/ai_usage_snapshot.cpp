/*
 * Combines the per-tool reports into answers across tools. Each query walks the installed tools in
 * order and looks each one up in reports, so a report of a tool that is not installed is ignored
 * and an installed tool without a report is passed over.
 */
#include "kit/usage/model/ai_usage_snapshot.h"

namespace pellucor::kit {

using platform::Date;

std::optional<std::pair<AIUsageTool, AIUsageLimit>> AIUsageSnapshot::busiestLimit(Date now) const {
    std::optional<std::pair<AIUsageTool, AIUsageLimit>> best;
    for (const auto tool : installed) {
        const auto report = reports.find(tool);
        if (report == reports.end()) continue;
        const auto limit = report->second.busiestLimit(now);
        // Strictly greater, so on a tie the tool earlier in the installed order stays.
        if (limit && (!best || limit->used > best->second.used)) best.emplace(tool, *limit);
    }
    return best;
}

std::optional<Date> AIUsageSnapshot::nextReset(Date now) const {
    std::optional<Date> earliest;
    for (const auto tool : installed) {
        const auto report = reports.find(tool);
        if (report == reports.end()) continue;
        const auto reset = report->second.nextReset(now);
        if (reset && (!earliest || *reset < *earliest)) earliest = reset;
    }
    return earliest;
}

std::vector<AIUsageTool> AIUsageSnapshot::activeTokenTools(Date now) const {
    std::vector<AIUsageTool> active;
    for (const auto tool : installed) {
        if (tool.hasLimits()) continue;
        const auto report = reports.find(tool);
        if (report == reports.end() || !report->second.tokens) continue;
        // Stored counts may belong to an ended window or a past week, so they are aged before the
        // test.
        if (!report->second.tokens->current(now).isEmpty()) active.push_back(tool);
    }
    return active;
}

}  // namespace pellucor::kit
