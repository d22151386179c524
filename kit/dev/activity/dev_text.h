#pragma once

// Text from the bytes that tools print: UTF-8 with every ill-formed sequence
// replaced by U+FFFD, as the monitors show and parse it.

#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit {

std::string decodedUtf8(std::string_view bytes);

// The lines of `text` split at every newline the platform knows (LF, CR,
// CR LF, VT, FF, NEL, LS, PS), the empty ones left out.
std::vector<std::string> nonEmptyLines(std::string_view text);

// The text in lower case (full mapping, no locale's rules).
std::string lowercased(std::string_view text);

// The first character in upper case (full mapping), the rest unchanged.
std::string upperFirst(const std::string& text);

}  // namespace pellucor::kit
