#pragma once

// Counts in the tool's own texts, with the noun in the number it needs:
// "1 conflict", "0 conflicts", "2 conflicts".

#include <cstdint>
#include <string>
#include <string_view>

namespace pellucor::kit {

inline std::string countedWords(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace pellucor::kit
