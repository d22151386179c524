#pragma once

// What is known of one tool: plan, limits and where they came from, token use
// and last activity; and the limits still in force at a moment.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/usage/model/ai_usage_limit.h"
#include "kit/usage/model/ai_usage_token_use.h"
#include "kit/usage/model/ai_usage_tool.h"

namespace pellucor::kit {

struct AIUsageReport {
    class Source {
      public:
        enum Value : std::uint8_t { live, statusLine, cache, log, none };
        constexpr Source(Value value) : value_(value) {}
        static std::optional<Source> fromRawValue(std::string_view text);
        std::string_view rawValue() const;
        constexpr Value value() const { return value_; }
        friend constexpr bool operator==(Source, Source) = default;

      private:
        Value value_;
    };

    AIUsageTool tool = AIUsageTool::claude;
    std::optional<std::string> plan;
    std::vector<AIUsageLimit> limits;
    std::optional<platform::Date> asOf;
    Source source = Source::none;
    std::optional<std::string> credits;
    std::optional<AIUsageTokenUse> tokens;
    // Why `tokens` is none for a tool that was counted.
    std::optional<AIUsageUnread> tokensUnread;
    std::optional<platform::Date> lastActive;

    // A report of `tool` with nothing in it.
    static AIUsageReport placeholder(AIUsageTool tool);

    std::vector<AIUsageLimit> limitsInForce(platform::Date now) const;
    std::optional<AIUsageLimit> shortLimit(platform::Date now) const;
    std::optional<AIUsageLimit> longLimit(platform::Date now) const;
    std::optional<AIUsageLimit> busiestLimit(platform::Date now) const;
    std::optional<platform::Date> nextReset(platform::Date now) const;
    bool isFresh() const;
    std::optional<platform::Date> latestUse() const;

    friend bool operator==(const AIUsageReport& a, const AIUsageReport& b);
};

struct AIUsageStatusLineState {
    bool connected = false;
    bool scriptMissing = false;
    std::optional<platform::Date> seen;

    bool isWorking() const { return connected && !scriptMissing; }
    friend bool operator==(const AIUsageStatusLineState&, const AIUsageStatusLineState&) = default;
};

}  // namespace pellucor::kit
