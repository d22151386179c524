#pragma once

// The token counters over two tools' SQLite usage stores, each reading what
// is new since its last count through its own read-only connection:
// OpenCode's messages (keyed by id, so a reply whose numbers grow replaces
// its count) and Copilot CLI's append-only usage events (by row id). Until
// one count has completed, what they give is no figure: `unread` says why.

#include <cmath>
#include <optional>
#include <string>

#include "kit/usage/counters/ai_usage_replies.h"
#include "kit/usage/model/ai_usage_token_counter.h"

namespace pellucor::kit {

// Whether a store's counts have completed, and why the last one did not.
class AIUsageStoreProgress {
  public:
    // None: the count completed.
    void note(std::optional<AIUsageUnread> outcome);
    std::optional<AIUsageUnread> unread() const;
    void reset() { completed_ = false; }

  private:
    bool completed_ = false;
    AIUsageUnread last_ = AIUsageUnread::storeUnreadable;
};

class AIUsageOpenCodeCounter final : public AIUsageTokenCounter {
  public:
    explicit AIUsageOpenCodeCounter(std::string database);

    AIUsageTool tool() const override { return AIUsageTool::opencode; }
    platform::SerialQueue& queue() override { return queue_; }
    std::vector<std::string> watchPaths() const override;
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<Paths>& changed, platform::Date now) override;
    void reset() override;
    std::optional<AIUsageUnread> unread() const override { return progress_.unread(); }

    std::optional<std::int64_t> lastAsked() const { return lastAsked_; }

  private:
    std::string database_;
    platform::SerialQueue queue_;
    AIUsageReplies replies_;
    std::optional<std::int64_t> lastAsked_;
    AIUsageStoreProgress progress_;
};

class AIUsageCopilotCounter final : public AIUsageTokenCounter {
  public:
    explicit AIUsageCopilotCounter(std::string database);

    AIUsageTool tool() const override { return AIUsageTool::copilot; }
    platform::SerialQueue& queue() override { return queue_; }
    std::vector<std::string> watchPaths() const override;
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<Paths>& changed, platform::Date now) override;
    void reset() override;
    std::optional<AIUsageUnread> unread() const override { return progress_.unread(); }

    std::int64_t lastRow() const { return lastRow_; }

  private:
    std::string database_;
    platform::SerialQueue queue_;
    AIUsageMinutes minutes_;
    std::int64_t lastRow_ = 0;
    AIUsageStoreProgress progress_;
};

}  // namespace pellucor::kit
