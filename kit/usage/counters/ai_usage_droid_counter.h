#pragma once

// Counts Droid's tokens from the running totals in the ".settings.json" file
// beside each of its conversations: every increase of a file's total is
// booked in the minute the file was last modified. A file caught half
// written (its outer object not closed) is passed over, so its lower total
// never becomes the base for booking the difference again.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kit/usage/model/ai_usage_token_counter.h"

namespace pellucor::kit {

class AIUsageDroidCounter final : public AIUsageTokenCounter {
  public:
    explicit AIUsageDroidCounter(const std::string& root);

    AIUsageTool tool() const override { return AIUsageTool::droid; }
    platform::SerialQueue& queue() override { return queue_; }
    std::vector<std::string> watchPaths() const override { return {root_}; }
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<Paths>& changed, platform::Date now) override;
    void reset() override;

    // The four token counts of "tokenUsage" added up; 0 when it is no object;
    // none without it or for a document that is not whole.
    static std::optional<std::int64_t> tokenTotal(std::string_view document);

  private:
    void readSettings(const std::string& path, double horizon);

    std::string root_;
    platform::SerialQueue queue_;
    std::map<std::string, std::int64_t> totals_;
    AIUsageMinutes minutes_;
    bool hasCounted_ = false;
};

}  // namespace pellucor::kit
