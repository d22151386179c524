#pragma once

// Claude Code's account file, ".claude.json": the plan told as a short name
// and the usage report it cached. The file holds credentials too: only the
// four keys named here are looked at, and nothing of it is kept or logged.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/usage/limits/ai_usage_home.h"
#include "kit/usage/model/ai_usage_report.h"

namespace pellucor::kit::AIUsageClaudeConfig {

struct Result {
    std::optional<std::string> plan;
    std::optional<AIUsageReport> cache;
    friend bool operator==(const Result&, const Result&) = default;
};

// None for a missing, unreadable or empty file.
std::optional<Result> read(const AIUsageHome& home);
Result parse(std::string_view bytes);
std::optional<AIUsageReport> cachedReport(const nlohmann::json& cached);
std::optional<std::string> planName(const std::optional<std::string>& organizationType,
                                    const std::optional<std::string>& rateLimitTier);
bool isInstalled(const AIUsageHome& home);

}  // namespace pellucor::kit::AIUsageClaudeConfig
