/*
 * Splits one script line into words in a single pass, then cuts the echoed text from the same
 * line, from its first word to its last.
 */
#include "app/program/script/script_line.h"

#include "layout/unicode_text.h"

namespace pellucor {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

platform::Result<ScriptLine, std::string> ScriptLine::read(std::string_view line) {
    ScriptLine read;
    std::size_t end = 0;  // just past the last character of the last word
    std::size_t i = 0;
    while (i < line.size() && line[i] != '#') {
        if (isSpace(line[i])) {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            auto close = line.find('"', i + 1);
            if (close == std::string_view::npos) return platform::fail("unclosed quote");
            // May be empty: `""` is a word too. A quote inside an unquoted word is an ordinary
            // character.
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < line.size() && !isSpace(line[i]) && line[i] != '#')
                word += line[i++];
        }
        read.words.push_back(std::move(word));
        end = i;
    }
    // Leaving here for a blank line also keeps the scan below in bounds, as it relies on a word to
    // stop at.
    if (read.words.empty()) return read;
    std::size_t start = 0;
    while (isSpace(line[start]))
        ++start;
    read.text = std::string(line.substr(start, end - start));
    // Only the command is checked; the bytes of a comment are not.
    if (!isWellFormedUtf8(read.text)) return platform::fail("not UTF-8 text");
    return read;
}

}  // namespace pellucor
