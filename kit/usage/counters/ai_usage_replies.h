#pragma once

// Tokens per reply, keyed by a hash of the reply's id, so that a reply written
// again with new numbers replaces its earlier count instead of adding to it.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "kit/usage/model/ai_usage_token_use.h"

namespace pellucor::kit {

struct AIUsageReplies {
    struct Reply {
        std::int64_t minute = 0;
        std::int64_t tokens = 0;
    };

    std::unordered_map<std::uint64_t, Reply> replies;

    void book(std::string_view id, std::int64_t minute, std::int64_t tokens);
    // Drops the replies before `minute`, then sums the rest per minute.
    AIUsageMinutes minutes(std::int64_t fromMinute);
};

}  // namespace pellucor::kit
