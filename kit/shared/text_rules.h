#pragma once

// The kit's text rules beyond canonical equality (layout/unicode_text.h):
// trimming by the Unicode white-space classes, blank texts, counts of
// user-perceived characters and UTF-16 positions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/uuid.h"

namespace pellucor::kit {

// White space and newlines: every character with the White_Space property.
std::string trimmedWhitespaceAndNewlines(std::string_view text);
// Spaces and tabs: space separators and the tab, not line breaks.
std::string trimmedSpacesAndTabs(std::string_view text);
bool isBlankText(std::string_view text);
bool containsWhitespace(std::string_view text);
// Extended grapheme clusters.
std::size_t graphemeCount(std::string_view text);
// The UTF-8 text of each extended grapheme cluster, in order.
std::vector<std::string> graphemes(std::string_view text);
// A 128-bit identifier from the content: SHA-256, first 16 bytes, version 5
// and RFC 4122 variant bits, so every application derives the same one.
platform::UUID contentDerivedUUID(std::string_view content);

}  // namespace pellucor::kit
