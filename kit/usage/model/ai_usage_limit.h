#pragma once

// One usage limit of a tool: how much of it is used, its window and reset.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/usage/model/ai_usage_tool.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

struct AIUsageLimit {
    static constexpr std::int64_t fiveHourMinutes = 300;
    static constexpr std::int64_t weekMinutes = 10080;

    // Percent as the source reports it, not clamped.
    double used = 0;
    std::optional<std::int64_t> windowMinutes;
    std::optional<platform::Date> resetsAt;
    std::optional<std::string> name;
    // Only a live Codex answer sets it.
    bool notStarted = false;

    AIUsageLevel level() const { return AIUsageLevel(used); }
    bool isShortWindow() const { return !name && windowMinutes && *windowMinutes < 1440; }
    bool isLongWindow() const { return windowMinutes && *windowMinutes >= 1440; }
    // "5 hours", "This week", "3 days", "90 minutes", the source's own name…
    std::string windowName() const;
    // A reset at exactly `date` has passed.
    bool hasReset(platform::Date date) const { return resetsAt && *resetsAt <= date; }

    friend bool operator==(const AIUsageLimit& a, const AIUsageLimit& b);
};

// Texts compare by canonical equivalence, as the platform's strings do.
bool aiUsageSameText(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace pellucor::kit
