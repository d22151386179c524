#pragma once

// Codex on this machine: its executable (found in a fixed list of places,
// never through a shell), the environment its children get, the newest
// session log followed incrementally for its latest rate-limit event, the
// rate-limit object in either key style, and the plan names.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/usage/limits/ai_usage_home.h"
#include "kit/usage/model/ai_usage_report.h"

namespace pellucor::kit {

namespace AIUsageCodex {

// The candidates in search order.
std::vector<std::string> candidates(const AIUsageHome& home);
std::optional<std::string> executable(const AIUsageHome& home);
bool isInstalled(const AIUsageHome& home);
std::optional<std::string> newestSessionFile(const AIUsageHome& home);
std::optional<std::string> lastChild(const std::string& folder);
std::optional<platform::Date> modificationDate(const std::string& path);
// `environment` is the current process's, as NAME → value.
std::map<std::string, std::string> childEnvironment(const AIUsageHome& home,
                                                    std::map<std::string, std::string> environment);
std::map<std::string, std::string> processEnvironment();
AIUsageReport report(const nlohmann::json& rateLimits, std::optional<platform::Date> asOf, AIUsageReport::Source source,
                     bool camelCase);
std::optional<std::string> planName(const std::string& identifier);

}  // namespace AIUsageCodex

struct AIUsageCodexLog {
    std::optional<std::string> path;
    std::uint64_t offset = 0;
    std::optional<AIUsageReport> report;

    static constexpr std::uint64_t tail = 524288;
    static constexpr std::uint64_t catchUp = 8388608;

    // Moves on through the newest log (or the changed one), keeping the
    // newest rate-limit report seen.
    void refresh(const std::optional<std::string>& changedPath, const AIUsageHome& home);

    friend bool operator==(const AIUsageCodexLog&, const AIUsageCodexLog&) = default;
};

}  // namespace pellucor::kit
