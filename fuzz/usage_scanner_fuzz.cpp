// The usage readers' byte scanner and fast time stamps: any bytes walk to an
// end without reading past them, each step moving forward; a time stamp the
// fast path reads is finite and, for a real calendar day, the instant the
// general parser gives.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/usage/model/ai_usage_json.h"
#include "kit/usage/model/ai_usage_json_scanner.h"
#include "platform/foundation/date.h"

using pellucor::kit::AIUsageJSONScanner;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Walks objects and arrays as the readers do, to any depth the bytes hold.
void walk(AIUsageJSONScanner& scanner, int depth) {
    if (depth > 64) {
        scanner.skipValue();
        return;
    }
    scanner.skipWhitespace();
    if (scanner.atEnd()) return;
    const char first = scanner.bytes()[scanner.position()];
    if (first == '{') {
        if (!scanner.enterObject()) return;
        while (true) {
            const auto before = scanner.position();
            const auto key = scanner.nextKey();
            if (!key) return;
            check(key->start >= before && key->end <= scanner.count() && key->start <= key->end);
            walk(scanner, depth + 1);
            if (scanner.position() <= before) std::abort();
            if (!scanner.nextComma()) return;
        }
    }
    if (first == '[') {
        if (!scanner.enterArray()) return;
        while (true) {
            const auto before = scanner.position();
            walk(scanner, depth + 1);
            if (!scanner.nextComma()) return;
            check(scanner.position() > before);
        }
    }
    scanner.skipValue();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    AIUsageJSONScanner scanner(bytes);
    walk(scanner, 0);
    check(scanner.position() >= 0 && scanner.position() <= scanner.count());
    AIUsageJSONScanner skipper(bytes);
    while (!skipper.atEnd()) {
        const auto before = skipper.position();
        skipper.skipValue();
        if (skipper.position() == before) skipper.nextSeparator();
        check(skipper.position() > before && skipper.position() <= skipper.count());
    }
    AIUsageJSONScanner digits(bytes);
    if (const auto value = digits.readLeadingDigits()) check(*value >= 0);

    const std::string_view stamp = bytes.substr(0, std::min<std::size_t>(bytes.size(), 64));
    if (const auto fast = pellucor::kit::AIUsageJSON::fastISODate(stamp)) {
        check(std::isfinite(*fast));
        const bool plain = stamp.size() >= 20 && stamp.back() == 'Z' && stamp[10] == 'T';
        const int day = plain ? (stamp[8] - '0') * 10 + (stamp[9] - '0') : 0;
        if (plain && day >= 1 && day <= 28) {
            if (const auto general = pellucor::platform::Date::fromISO8601(stamp)) {
                if (general->unixTime() > -62135596800.0 && std::fabs(general->unixTime() - *fast) > 1e-3 &&
                    stamp.find_first_not_of("0123456789-T:.Z") == std::string_view::npos &&
                    !(stamp[17] == '6' && stamp[18] == '0')) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
