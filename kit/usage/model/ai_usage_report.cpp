/*
 * Answers questions about one tool's report at a given moment: which limits still apply, which of
 * them is the short, long or busiest one, when something next resets, and whether the figures are
 * recent. The single-limit queries start from limitsInForce, so an expired limit is not chosen,
 * while nextReset reads the raw limits and does its own time test. Limits are returned as copies,
 * and an absent result means nothing qualified.
 */
#include "kit/usage/model/ai_usage_report.h"

#include <array>

namespace pellucor::kit {

using platform::Date;

namespace {

// Indexed by Source::Value, so the order must match the enum: live is 0 and none is 4.
constexpr std::array<std::string_view, 5> sourceNames{"live", "statusLine", "cache", "log", "none"};

// The highest `used`, the earlier one on a tie.
std::optional<AIUsageLimit> highest(const std::vector<AIUsageLimit>& limits, bool skipNotStarted) {
    std::optional<AIUsageLimit> best;
    for (const auto& limit : limits) {
        if (skipNotStarted && limit.notStarted) continue;
        if (!best || limit.used > best->used) best = limit;
    }
    return best;
}

}  // namespace

std::optional<AIUsageReport::Source> AIUsageReport::Source::fromRawValue(std::string_view text) {
    for (std::size_t index = 0; index < sourceNames.size(); ++index) {
        if (sourceNames[index] == text) return Source(static_cast<Value>(index));
    }
    return std::nullopt;
}

std::string_view AIUsageReport::Source::rawValue() const { return sourceNames[value_]; }

AIUsageReport AIUsageReport::placeholder(AIUsageTool tool) {
    AIUsageReport report;
    report.tool = tool;
    return report;
}

std::vector<AIUsageLimit> AIUsageReport::limitsInForce(Date now) const {
    std::vector<AIUsageLimit> inForce;
    for (const auto& limit : limits) {
        // A limit without a reset time never counts as reset and stays in.
        if (!limit.hasReset(now)) inForce.push_back(limit);
    }
    return inForce;
}

std::optional<AIUsageLimit> AIUsageReport::shortLimit(Date now) const {
    for (const auto& limit : limitsInForce(now)) {
        if (limit.isShortWindow()) return limit;
    }
    return std::nullopt;
}

std::optional<AIUsageLimit> AIUsageReport::longLimit(Date now) const {
    std::vector<AIUsageLimit> longOnes;
    for (const auto& limit : limitsInForce(now)) {
        if (!limit.isLongWindow()) continue;
        // An unnamed long limit wins at once, even over a named one with higher use; named ones
        // compete only when there is none.
        if (!limit.name) return limit;
        longOnes.push_back(limit);
    }
    return highest(longOnes, false);
}

std::optional<AIUsageLimit> AIUsageReport::busiestLimit(Date now) const { return highest(limitsInForce(now), true); }

std::optional<Date> AIUsageReport::nextReset(Date now) const {
    std::optional<Date> earliest;
    auto consider = [&](Date date) {
        if (date > now && (!earliest || date < *earliest)) earliest = date;
    };
    for (const auto& limit : limits) {
        if (limit.resetsAt) consider(*limit.resetsAt);
    }
    if (tokens && tokens->windowStart) consider(*tokens->windowStart + AIUsageTokenUse::windowLength);
    return earliest;
}

bool AIUsageReport::isFresh() const {
    if (!asOf) return false;
    if (!tokens || !tokens->lastUsed) return true;
    // Up to two minutes of lag is accepted: figures from 10:00:00 are fresh for a last use at
    // 10:02:00 but not for one at 10:02:01.
    return !(*asOf < *tokens->lastUsed - 120);
}

std::optional<Date> AIUsageReport::latestUse() const {
    // Counted token use wins even if lastActive is later.
    if (tokens && tokens->lastUsed) return tokens->lastUsed;
    return lastActive;
}

bool operator==(const AIUsageReport& a, const AIUsageReport& b) {
    return a.tool == b.tool && aiUsageSameText(a.plan, b.plan) && a.limits == b.limits && a.asOf == b.asOf &&
           a.source == b.source && aiUsageSameText(a.credits, b.credits) && a.tokens == b.tokens &&
           a.tokensUnread == b.tokensUnread && a.lastActive == b.lastActive;
}

}  // namespace pellucor::kit
