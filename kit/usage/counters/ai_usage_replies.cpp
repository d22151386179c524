/*
 * Holds one entry per reply id and sums the entries by minute on request.
 */
#include "kit/usage/counters/ai_usage_replies.h"

#include "kit/usage/model/ai_usage_json.h"

namespace pellucor::kit {

void AIUsageReplies::book(std::string_view id, std::int64_t minute, std::int64_t tokens) {
    // Replaces the minute too, so a reply stamped anew moves.
    replies[aiUsageHash(id)] = Reply{minute, tokens};
}

AIUsageMinutes AIUsageReplies::minutes(std::int64_t fromMinute) {
    // Permanent: a later call with an earlier minute cannot bring these back.
    std::erase_if(replies, [&](const auto& entry) { return entry.second.minute < fromMinute; });
    AIUsageMinutes sums;
    for (const auto& [key, reply] : replies) {
        auto& sum = sums[reply.minute];
        sum = aiUsageSaturatingAdd(sum, reply.tokens);
    }
    return sums;
}

}  // namespace pellucor::kit
