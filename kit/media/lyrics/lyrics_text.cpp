#include "kit/media/lyrics/lyrics_text.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace pellucor::kit::lyrics_text {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

template <typename Keep>
std::string trimmedWhere(std::string_view text, Keep isSpace) {
    const icu::UnicodeString value = unicode(text);
    int32_t start = 0, end = value.length();
    while (start < end && isSpace(value.char32At(start)))
        start = value.moveIndex32(start, 1);
    while (end > start) {
        const int32_t before = value.moveIndex32(end, -1);
        if (!isSpace(value.char32At(before))) break;
        end = before;
    }
    return utf8(value.tempSubStringBetween(start, end));
}

}  // namespace

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> result;
    std::string current;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t breakLength = 0;
        if (c == '\n' || c == '\v' || c == '\f') {
            breakLength = 1;
        } else if (c == '\r') {
            breakLength = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (text.substr(i, 2) == "\xc2\x85") {
            breakLength = 2;
        } else if (text.substr(i, 3) == "\xe2\x80\xa8" || text.substr(i, 3) == "\xe2\x80\xa9") {
            breakLength = 3;
        }
        if (breakLength) {
            result.push_back(std::move(current));
            current.clear();
            i += breakLength;
        } else {
            current += text[i++];
        }
    }
    result.push_back(std::move(current));
    return result;
}

std::string trimmedHorizontal(std::string_view text) {
    return trimmedWhere(text, [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; });
}

std::string trimmed(std::string_view text) {
    return trimmedWhere(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string removing(std::string_view text, const char* pattern, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
                              status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString input = unicode(text);
    matcher.reset(input);
    const icu::UnicodeString result = matcher.replaceAll(icu::UnicodeString(), status);
    return U_FAILURE(status) ? std::string(text) : utf8(result);
}

}  // namespace pellucor::kit::lyrics_text
