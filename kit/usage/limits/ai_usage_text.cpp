/*
 * Repairs raw bytes into well-formed UTF-8 and lowercases text for comparison; both return a new
 * string and leave the input as it was.
 */
#include "kit/usage/limits/ai_usage_text.h"

#include <unicode/unistr.h>

#include "platform/foundation/utf8.h"

namespace pellucor::kit {

std::string aiUsageValidText(std::string_view bytes) {
    if (platform::isWellFormedUtf8(bytes)) return std::string(bytes);
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size()))).toUTF8String(out);
    return out;
}

std::string aiUsageLowercased(std::string_view text) {
    std::string out(text);
    for (char& character : out) {
        // Bytes above 0x7F fail this range test, so multi-byte UTF-8 passes through unchanged.
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return out;
}

}  // namespace pellucor::kit
