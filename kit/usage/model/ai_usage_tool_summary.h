#pragma once

// A ready-to-show description of one tool: at most two rows (a short window
// and a long one, or one other row) with their figures, levels, resets and
// captions, the plan and how fresh the figures are. Pure.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/usage/model/ai_usage_snapshot.h"

namespace pellucor::kit {

struct AIUsageToolSummary {
    struct Row {
        enum class Window { short_, long_, other };

        Window window = Window::other;
        std::string title;
        std::string value;
        std::optional<double> fraction;
        std::optional<AIUsageLevel> level;
        std::optional<platform::Date> resetsAt;
        std::string caption;

        // ("43", "%"), ("1.2K", " tokens"), or (value, "").
        std::pair<std::string, std::string> valueParts() const;
        friend bool operator==(const Row&, const Row&) = default;
    };

    AIUsageTool tool = AIUsageTool::claude;
    std::optional<std::string> plan;
    std::vector<Row> rows;
    std::optional<std::string> freshness;

    AIUsageToolSummary(AIUsageTool tool, const AIUsageSnapshot& snapshot, platform::Date now);

    std::optional<Row> mostUsedRow() const;
    bool hasFigures() const;
    static std::vector<AIUsageTool> shownTools(const std::vector<AIUsageTool>& tools, const AIUsageSnapshot& snapshot);
    static std::optional<AIUsageToolSummary> featured(const std::vector<AIUsageToolSummary>& summaries);

    friend bool operator==(const AIUsageToolSummary&, const AIUsageToolSummary&) = default;
};

}  // namespace pellucor::kit
