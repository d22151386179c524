#pragma once

// One exchange with Codex's app-server: the executable started by argument
// vector in a process group of its own, newline-delimited JSON requests for
// the account's rate limits, the answer as a live report. It never hangs:
// every read waits against one deadline, the buffer is capped, and the group
// is terminated, killed after a grace and reaped whatever the child does.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/usage/limits/ai_usage_home.h"
#include "kit/usage/model/ai_usage_report.h"

namespace pellucor::kit::AIUsageCodex {

struct AppServerLimits {
    // The whole exchange.
    double deadline = 20;
    // From the terminate signal to the kill of the child's group.
    double grace = 2;
    // Output kept waiting for a line feed.
    std::size_t largestBuffer = 4 << 20;
    std::string version = "0.1";
};

// The child's output split into messages: each complete line that decodes to
// an object with a numeric "id"; other lines are passed over. Holds at most
// `largest` bytes waiting for a line feed.
class AppServerLines {
  public:
    explicit AppServerLines(std::size_t largest) : largest_(largest) {}
    // False once more than `largest` bytes wait without a line feed.
    bool append(std::string_view bytes);
    std::optional<nlohmann::json> next();
    std::size_t waiting() const { return buffer_.size(); }

  private:
    std::size_t largest_;
    std::string buffer_;
    std::size_t start_ = 0;
};

// The live report of a reply to request 2, when its result holds rate limits.
std::optional<AIUsageReport> rateLimitsAnswer(const nlohmann::json& reply, platform::Date now);

std::optional<AIUsageReport> askAppServer(const std::string& executable, const std::string& clientName,
                                          const std::string& clientTitle, const AIUsageHome& home,
                                          const AppServerLimits& limits = {});

}  // namespace pellucor::kit::AIUsageCodex
