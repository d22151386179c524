#pragma once

// UTF-8 checks and conversions the stored values rely on.

#include <cstdint>
#include <string>
#include <string_view>

namespace pellucor::platform {

// Shortest forms only, no surrogates, nothing past U+10FFFF. NUL is
// well-formed.
bool isWellFormedUtf8(std::string_view text);

void appendUtf8(std::string& out, std::uint32_t codePoint);

// UTF-16 code units of well-formed UTF-8 text.
std::u16string utf16FromUtf8(std::string_view text);

}  // namespace pellucor::platform
