/*
 * Gathers one snapshot of the limits per call to readLimits: it probes the tools first, then reads
 * the Claude and Codex sources only if they are installed, and otherwise drops what it kept for
 * them. Claude's two sources are cached beside the modification date of their file, and the later
 * report wins. The cached members carry no lock, so readLimits and the forget methods have to run
 * on the reader's queue.
 */
#include "kit/usage/limits/ai_usage_reader.h"

#include "kit/usage/limits/ai_usage_status_line.h"
#include "platform/foundation/files.h"

namespace pellucor::kit {

using platform::Date;

namespace {

constexpr std::size_t largestLimitsFile = 1 << 20;

}  // namespace

AIUsageReader::AIUsageReader(AIUsageHome home) : home_(std::move(home)), queue_("app.ostermere.ai-usage.limits") {}

bool AIUsageReader::isInstalled(AIUsageTool tool, const AIUsageHome& home) {
    switch (tool.value()) {
        case AIUsageTool::claude:
            return AIUsageClaudeConfig::isInstalled(home);
        case AIUsageTool::codex:
            return AIUsageCodex::isInstalled(home);
        case AIUsageTool::gemini:
            return aiUsageExists(home / ".gemini/tmp");
        // Whatever is there (a folder too): its counter says it cannot read it.
        case AIUsageTool::opencode:
            return aiUsageExists(home / ".local/share/opencode/opencode.db");
        case AIUsageTool::copilot:
            return aiUsageExists(home / ".copilot/session-store.db");
        case AIUsageTool::droid:
            return aiUsageExists(home / ".factory/sessions");
    }
    return false;
}

// A file that exists then no longer matches its stamp, so the next read opens it again even if it
// is unchanged. The values already held stay in place until then.
void AIUsageReader::forgetStamps() {
    configStamp_.reset();
    bridgeStamp_.reset();
}

void AIUsageReader::forgetClaude() {
    config_.reset();
    configStamp_.reset();
    bridge_.reset();
    bridgeStamp_.reset();
}

void AIUsageReader::forgetAll() {
    forgetClaude();
    codexLog_ = AIUsageCodexLog{};
}

AIUsageReader::Limits AIUsageReader::readLimits(const std::vector<AIUsageTool>& tools,
                                                const std::optional<std::string>& codexHint) {
    Limits limits;
    for (const auto tool : tools) {
        if (isInstalled(tool, home_)) limits.installed.insert(tool);
    }

    if (limits.installed.contains(AIUsageTool::claude)) {
        const auto stamp = AIUsageStatusLine::modificationDate(home_ / ".claude.json");
        // The second test retries while no config is held, even though the date has not changed.
        if (stamp != configStamp_ || !config_) {
            if (auto read = AIUsageClaudeConfig::read(home_)) {
                // When the read fails but the file is still there, the previous config stays in
                // use; it is cleared only when the file has no date either.
                config_ = std::move(read);
            } else if (!stamp) {
                config_.reset();
            }
            configStamp_ = stamp;
        }
        limits.statusLine = AIUsageStatusLine::state(home_);
        if (limits.statusLine.connected) {
            const std::string limitsPath = AIUsageStatusLine::limitsURL(home_);
            const auto limitsStamp = AIUsageStatusLine::modificationDate(limitsPath);
            if (limitsStamp != bridgeStamp_) {
                bridgeStamp_ = limitsStamp;
                // Dropped before the read, so contents that cannot be read or decoded leave no
                // report from the older file behind. The file's date becomes the report's date.
                bridge_.reset();
                if (limitsStamp) {
                    if (const auto bytes = platform::readFile(limitsPath, largestLimitsFile)) {
                        const auto decoded = nlohmann::json::parse(*bytes, nullptr, false);
                        if (decoded.is_object()) bridge_ = AIUsageStatusLine::report(decoded, *limitsStamp);
                    }
                }
            }
        } else {
            // The stamp goes with the report, so that after a reconnect an unchanged limits file
            // is read again.
            bridge_.reset();
            bridgeStamp_.reset();
        }
        std::optional<AIUsageReport> winner;
        for (const auto* candidate :
             {bridge_ ? &*bridge_ : nullptr, config_ && config_->cache ? &*config_->cache : nullptr}) {
            if (candidate == nullptr) continue;
            // Strictly later wins, so on a tie the bridge, tried first, is kept: bridge 10:00 and
            // cache 10:05 gives the cache, both at 10:00 the bridge. A report without a date
            // counts as the oldest.
            if (!winner || candidate->asOf.value_or(Date::distantPast()) > winner->asOf.value_or(Date::distantPast())) {
                winner = *candidate;
            }
        }
        if (!winner) winner = AIUsageReport::placeholder(AIUsageTool::claude);
        // The plan is taken from the config whichever report won, the placeholder included.
        winner->plan = config_ ? config_->plan : std::nullopt;
        limits.claude = std::move(winner);
    } else {
        forgetClaude();
    }

    if (limits.installed.contains(AIUsageTool::codex)) {
        codexLog_.refresh(codexHint, home_);
        limits.codex = codexLog_.report;
        if (codexLog_.path) limits.codexLastActive = AIUsageCodex::modificationDate(*codexLog_.path);
    } else {
        codexLog_ = AIUsageCodexLog{};
    }
    return limits;
}

}  // namespace pellucor::kit
