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

// Outside text (a name, a search) to join into our own sentences: wrapped in
// a first-strong isolate (U+2068 … U+2069) when it holds a right-to-left
// letter or a directional formatting character, so its direction cannot
// turn the words after it around; other text comes back as it is.
std::string directionIsolated(std::string_view text);

}  // namespace pellucor::platform
