#include "platform/calendar/link_detector.h"

#include <algorithm>
#include <array>

namespace pellucor::platform {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeChar(char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// Ends a link: white space, controls and the characters that quote or
// bracket a link in prose.
bool endsLink(unsigned char c) {
    return c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == '`' || c == '{' || c == '}' || c == '|' ||
           c == '\\' || c == '^';
}

// Schemes without "//" that are links all the same.
constexpr std::array<std::string_view, 5> opaqueSchemes = {"mailto", "tel", "facetime", "facetime-audio", "sms"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20) || x == y; });
}

// Sentence punctuation after a link is not part of it; a closing bracket is
// kept only when the link opened one. The brackets are counted once and the
// counts follow the end back, so a run of closing brackets costs its length.
size_t trimmedEnd(std::string_view text, size_t begin, size_t end) {
    const auto piece = text.substr(begin, end - begin);
    long long roundOpen = std::count(piece.begin(), piece.end(), '(');
    long long roundClose = std::count(piece.begin(), piece.end(), ')');
    long long squareOpen = std::count(piece.begin(), piece.end(), '[');
    long long squareClose = std::count(piece.begin(), piece.end(), ']');
    while (end > begin) {
        const char last = text[end - 1];
        if (std::string_view(".,;:!?'*").find(last) != std::string_view::npos) {
            --end;
        } else if (last == ')') {
            if (roundOpen >= roundClose) break;
            --roundClose;
            --end;
        } else if (last == ']') {
            if (squareOpen >= squareClose) break;
            --squareClose;
            --end;
        } else {
            break;
        }
    }
    return end;
}

}  // namespace

std::vector<LinkMatch> LinkDetector::matches(std::string_view text) const {
    std::vector<LinkMatch> found;
    size_t i = 0;
    while (i < text.size()) {
        // A link starts at a word boundary.
        if (!isAlpha(text[i]) || (i > 0 && isSchemeChar(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t cursor = i;
        while (cursor < text.size() && isSchemeChar(text[cursor]))
            ++cursor;
        const std::string_view word = text.substr(i, cursor - i);
        bool isLink = false;
        std::string prefix;
        if (cursor < text.size() && text[cursor] == ':') {
            const bool slashes = text.substr(cursor + 1).starts_with("//");
            const bool opaque = std::any_of(opaqueSchemes.begin(), opaqueSchemes.end(),
                                            [&](std::string_view scheme) { return equalsIgnoringCase(word, scheme); });
            isLink = (slashes && cursor + 3 < text.size() && !endsLink(text[cursor + 3])) ||
                     (opaque && cursor + 1 < text.size() && !endsLink(text[cursor + 1]));
        } else if (word.size() > 4 && equalsIgnoringCase(word.substr(0, 4), "www.")) {
            isLink = true;
            prefix = "http://";
        }
        if (!isLink) {
            i = cursor;
            continue;
        }
        size_t end = cursor;
        while (end < text.size() && !endsLink(static_cast<unsigned char>(text[end])))
            ++end;
        end = trimmedEnd(text, i, end);
        const std::string_view piece = text.substr(i, end - i);
        found.push_back({i, end - i, Url::parse(prefix + std::string(piece))});
        i = end;
    }
    return found;
}

}  // namespace pellucor::platform
