// One line of the tools' logs and files as the usage readers take it: a
// Claude session line, a Gemini chat line and document, a Droid settings
// file, Claude's account file and settings. None throws; what each books is
// never negative, and the same bytes always give the same answer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/usage/counters/ai_usage_claude_counter.h"
#include "kit/usage/counters/ai_usage_droid_counter.h"
#include "kit/usage/counters/ai_usage_gemini_counter.h"
#include "kit/usage/limits/ai_usage_claude_config.h"
#include "kit/usage/limits/ai_usage_status_line.h"

using namespace pellucor::kit;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto line = AIUsageClaudeCounter::parseLine(bytes);
    if (line) {
        check(line->tokens >= 0);
        const auto again = AIUsageClaudeCounter::parseLine(bytes);
        check(again && again->key == line->key && again->tokens == line->tokens);
    }

    AIUsageReplies replies;
    AIUsageGeminiCounter::readLine(bytes, 0, replies);
    AIUsageGeminiCounter::readDocument(bytes, 0, replies);
    for (const auto& [key, reply] : replies.replies)
        check(reply.tokens >= 1);

    if (const auto total = AIUsageDroidCounter::tokenTotal(bytes)) check(*total >= 0);

    const auto account = AIUsageClaudeConfig::parse(bytes);
    if (account.cache) check(account.cache->tool == AIUsageTool::claude);
    (void)AIUsageStatusLine::command(bytes);
    return 0;
}
