#pragma once

// Counts the tokens of Gemini CLI's model replies per minute from its chat
// files under ".gemini/tmp": whole JSON documents and append-only JSON Lines
// (whose "$set" lines may carry the whole conversation again). Replies are
// kept by id, so one written again replaces its count. JSON Lines files are
// read on from their marks; counts run paced.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kit/usage/counters/ai_usage_files.h"
#include "kit/usage/counters/ai_usage_pace.h"
#include "kit/usage/counters/ai_usage_replies.h"
#include "kit/usage/model/ai_usage_token_counter.h"

namespace pellucor::kit {

class AIUsageGeminiCounter final : public AIUsageTokenCounter {
  public:
    struct Mark {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::optional<platform::Date> modified;
        platform::Date created = platform::Date::distantPast();
        std::uint64_t inode = 0;
    };

    explicit AIUsageGeminiCounter(const std::string& root);

    AIUsageTool tool() const override { return AIUsageTool::gemini; }
    platform::SerialQueue& queue() override { return queue_; }
    std::vector<std::string> watchPaths() const override { return {root_}; }
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<Paths>& changed, platform::Date now) override;
    void reset() override;

    void setPaces(bool paces) { paces_ = paces; }
    const std::map<std::string, Mark>& marks() const { return marks_; }

    // One JSON Lines line, or a whole document, booked into `replies`.
    static void readLine(std::string_view line, double horizon, AIUsageReplies& replies);
    static void readDocument(std::string_view document, double horizon, AIUsageReplies& replies);

  private:
    void readChat(const std::string& path, double horizon);
    void pause() const;

    std::string root_;
    platform::SerialQueue queue_;
    std::map<std::string, Mark> marks_;
    AIUsageReplies replies_;
    AIUsageLineReader reader_;
    bool hasCounted_ = false;
    bool paces_ = true;
    std::optional<AIUsagePace> pace_;
};

}  // namespace pellucor::kit
