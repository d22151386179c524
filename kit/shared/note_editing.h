#pragma once

// Where a note's text changed and where a selection of the old text belongs
// in the new one. Positions count UTF-16 code units (the units of text views)
// and never cut a user-perceived character.

#include <cstdint>
#include <string_view>
#include <utility>

namespace pellucor::kit {

struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class NoteEditing {
  public:
    // The replaced part of the old text and what replaced it in the new one.
    static std::pair<TextRange, TextRange> changedRange(std::string_view oldText, std::string_view newText);
    static TextRange mappedSelection(TextRange selection, std::string_view oldText, std::string_view newText);
};

}  // namespace pellucor::kit
