#pragma once

// The few Unicode text operations the lyrics feature needs: splitting at
// every newline, trimming, and removing matches of an ICU regular
// expression, and a scanner for the word time tags. Any thread.

#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit::lyrics_text {

// At LF, VT, FF, CR, CR LF, NEL, LS and PS; empty pieces kept. Views into `text`.
std::vector<std::string_view> lines(std::string_view text);
// Spaces of every kind and tabs at both ends.
std::string trimmedHorizontal(std::string_view text);
// White space and newlines at both ends.
std::string trimmed(std::string_view text);
// Every match of `pattern` removed (ICU syntax).
std::string removing(std::string_view text, const char* pattern, bool caseInsensitive = false);
// Every word-level time tag removed: what <\d+:\d+(?:[.:]\d+)?> matches, \d
// being any Unicode decimal digit, found by a plain scan (no expression to
// compile for each of a long text's lines).
std::string removingWordTimeTags(std::string_view text);

}  // namespace pellucor::kit::lyrics_text
