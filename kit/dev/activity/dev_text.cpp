#include "kit/dev/activity/dev_text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace pellucor::kit {

std::string decodedUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = static_cast<int32_t>(bytes.size());
    // Most of what tools print is ASCII: nothing to replace.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // One replacement per maximal ill-formed subpart, as ICU steps.
        U8_NEXT(s, i, length, c);
        if (c < 0)
            text += "\xEF\xBF\xBD";
        else
            text.append(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
    return text;
}

}  // namespace pellucor::kit
