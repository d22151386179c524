// The Codex app-server's output as the client reads it, cut into reads at
// the places the first bytes say: every message handed on is an object with
// a numeric id, the bytes waiting never outgrow the cap by more than one
// read, and an answer gives a live Codex report of at most two limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/usage/limits/ai_usage_codex_app_server.h"

using namespace pellucor::kit;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t step = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::size_t largest = 4096;
    AIUsageCodex::AppServerLines lines(largest);
    for (std::size_t offset = 0; offset < bytes.size(); offset += step) {
        const auto piece = bytes.substr(offset, step);
        if (!lines.append(piece)) break;
        while (const auto message = lines.next()) {
            check(message->is_object() && message->at("id").is_number());
            if (const auto report = AIUsageCodex::rateLimitsAnswer(*message, pellucor::platform::Date(0))) {
                check(report->tool == AIUsageTool::codex && report->source == AIUsageReport::Source::live);
                check(report->limits.size() <= 2);
            }
        }
        check(lines.waiting() <= largest + step);
    }
    return 0;
}
