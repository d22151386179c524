#pragma once

// What the usage engine asks of every per-tool token counter: its own serial
// queue (where `count` and `reset` run, never two at once), the folders to
// watch, which changed paths concern it, and the tool's whole token use now.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/usage/model/ai_usage_token_use.h"
#include "kit/usage/model/ai_usage_tool.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class AIUsageTokenCounter {
  public:
    using Paths = std::set<std::string>;

    virtual ~AIUsageTokenCounter() = default;

    // Fixed at construction, so any thread may read them.
    virtual AIUsageTool tool() const = 0;
    virtual platform::SerialQueue& queue() = 0;
    virtual std::vector<std::string> watchPaths() const = 0;
    virtual double latency() const { return 4; }
    // Looks only at the text (main thread).
    virtual bool isRelevant(const std::string& path) const = 0;

    // On `queue`. No set asks for a full pass; after the first one, a set
    // names the paths changed since the last count.
    virtual AIUsageTokenUse count(const std::optional<Paths>& changed, platform::Date now) = 0;
    // On `queue`: forgets everything, so the next count is a full pass.
    virtual void reset() = 0;
    // On `queue`, after a count: why no figures are known yet, while none of
    // the counts since the last reset has completed; then none.
    virtual std::optional<AIUsageUnread> unread() const { return std::nullopt; }
};

}  // namespace pellucor::kit
