#pragma once

// The file work behind one limits read of the usage engine, on the reader's
// own serial queue: which tools are installed, Claude's report from its
// cached usage and the status-line bridge (whichever is newer), and Codex's
// from its session logs. Between reads it keeps what lets it skip unchanged
// files and go on in the Codex log where it stopped.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/usage/limits/ai_usage_claude_config.h"
#include "kit/usage/limits/ai_usage_codex.h"
#include "kit/usage/limits/ai_usage_home.h"
#include "kit/usage/model/ai_usage_report.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class AIUsageReader {
  public:
    struct Limits {
        std::set<AIUsageTool> installed;
        std::optional<AIUsageReport> claude;
        AIUsageStatusLineState statusLine;
        std::optional<AIUsageReport> codex;
        std::optional<platform::Date> codexLastActive;
        friend bool operator==(const Limits&, const Limits&) = default;
    };

    explicit AIUsageReader(AIUsageHome home = AIUsageHome::current());

    platform::SerialQueue& queue() { return queue_; }
    const AIUsageHome& home() const { return home_; }

    // On `queue`.
    Limits readLimits(const std::vector<AIUsageTool>& tools, const std::optional<std::string>& codexHint);
    void forgetStamps();
    void forgetClaude();
    void forgetAll();

    static bool isInstalled(AIUsageTool tool, const AIUsageHome& home);

  private:
    AIUsageHome home_;
    platform::SerialQueue queue_;
    std::optional<platform::Date> configStamp_;
    std::optional<AIUsageClaudeConfig::Result> config_;
    std::optional<platform::Date> bridgeStamp_;
    std::optional<AIUsageReport> bridge_;
    AIUsageCodexLog codexLog_;
};

}  // namespace pellucor::kit
