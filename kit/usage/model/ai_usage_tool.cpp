/*
 * Keeps the display texts of the tools in one table and sorts a used percentage into three levels.
 * A tool's enum value is its index in that table, so the text getters are plain array lookups,
 * while fromRawValue searches the same table from text back to tool. Both classes hold just one
 * small enum value, and the texts returned are views of string literals, valid for the whole run.
 */
#include "kit/usage/model/ai_usage_tool.h"

#include <array>
#include <cmath>

namespace pellucor::kit {

namespace {

struct ToolRow {
    std::string_view raw;
    std::string_view title;
    std::string_view shortTitle;
    std::string_view symbol;
};

// Rows must stand in the order of AIUsageTool::Value: copilot is 4, so its title comes from row 4.
// A row out of place would give a tool another one's texts.
constexpr std::array<ToolRow, 6> toolRows{{
    {"claude", "Claude Code", "Claude", "asterisk"},
    {"codex", "Codex", "Codex", "terminal.fill"},
    {"gemini", "Gemini CLI", "Gemini", "sparkle"},
    {"opencode", "OpenCode", "OpenCode", "curlybraces"},
    {"copilot", "Copilot CLI", "Copilot", "airplane"},
    {"droid", "Droid", "Droid", "cpu"},
}};

// Parallel to toolRows, since fromRawValue returns the entry at the index of the matching row.
constexpr std::array<AIUsageTool, 6> allTools{AIUsageTool::claude,   AIUsageTool::codex,   AIUsageTool::gemini,
                                              AIUsageTool::opencode, AIUsageTool::copilot, AIUsageTool::droid};
constexpr std::array<AIUsageTool, 4> tokenOnlyTools{AIUsageTool::gemini, AIUsageTool::opencode, AIUsageTool::copilot,
                                                    AIUsageTool::droid};

}  // namespace

std::span<const AIUsageTool> AIUsageTool::allCases() { return allTools; }
std::span<const AIUsageTool> AIUsageTool::tokenTools() { return tokenOnlyTools; }

std::optional<AIUsageTool> AIUsageTool::fromRawValue(std::string_view text) {
    for (std::size_t index = 0; index < toolRows.size(); ++index) {
        if (toolRows[index].raw == text) return allTools[index];
    }
    return std::nullopt;
}

std::string_view AIUsageTool::rawValue() const { return toolRows[value_].raw; }
std::string_view AIUsageTool::title() const { return toolRows[value_].title; }
std::string_view AIUsageTool::shortTitle() const { return toolRows[value_].shortTitle; }
std::string_view AIUsageTool::symbol() const { return toolRows[value_].symbol; }

AIUsageLevel::AIUsageLevel(double used) : value_(plenty) {
    // std::round rounds halves away from zero; NaN stays plenty.
    const double rounded = std::round(used);
    // NaN fails both comparisons and keeps the initial value. The higher bound is tested first,
    // because 95 would also pass the test for 70.
    if (rounded >= 90) {
        value_ = nearlyGone;
    } else if (rounded >= 70) {
        value_ = low;
    }
}

std::optional<AIUsageLevel> AIUsageLevel::fromRawValue(int raw) {
    // Checked before the cast, so a number outside 0 to 2 never becomes a level.
    if (raw < 0 || raw > 2) return std::nullopt;
    return AIUsageLevel(static_cast<Value>(raw));
}

std::string_view AIUsageLevel::caseName() const {
    switch (value_) {
        case plenty:
            return "plenty";
        case low:
            return "low";
        case nearlyGone:
            return "nearlyGone";
    }
    return "plenty";
}

}  // namespace pellucor::kit
