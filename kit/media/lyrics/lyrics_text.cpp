/*
 * Cuts lyrics text into lines and strips what does not belong to the words, with UTF-8 going in
 * and coming out. Work that needs character properties or patterns goes through ICU's UTF-16
 * strings and back, while line splitting and the time tag scan read the bytes directly. lines()
 * returns views, so its input has to outlive them; the other public functions return strings of
 * their own. No state is shared between calls.
 */
#include "kit/media/lyrics/lyrics_text.h"

#include <algorithm>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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
    // Indices count UTF-16 units here, and moveIndex32 steps by whole code points, so a surrogate
    // pair is not split. When every character is a space, start reaches end and the result is
    // empty.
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

// The bytes of the run of decimal digits that starts at `at`.
std::size_t decimalDigitRun(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        if (lead < 0x80) {
            if (lead < '0' || lead > '9') break;
            ++end;
            continue;
        }
        // Four bytes are the longest UTF-8 sequence, so the window holds a whole character.
        // U8_NEXT gives a negative c for malformed bytes, which ends the run just as a non-digit
        // does.
        const std::string_view window = text.substr(end, 4);
        int32_t length = 0;
        UChar32 c = 0;
        U8_NEXT(window.data(), length, static_cast<int32_t>(window.size()), c);
        if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER) break;
        end += static_cast<std::size_t>(length);
    }
    return end - at;
}

// The length of the time tag that starts at `at`, or 0 when none does.
std::size_t wordTimeTagLength(std::string_view text, std::size_t at) {
    // Each step moves i past what it accepts, so after the closing '>' the length is i - at:
    // "<00:12.34>" gives 10, "<b>" gives 0.
    std::size_t i = at;
    auto takes = [&](char c) {
        if (i >= text.size() || text[i] != c) return false;
        ++i;
        return true;
    };
    auto digits = [&] {
        const std::size_t run = decimalDigitRun(text, i);
        i += run;
        return run > 0;
    };
    if (!takes('<') || !digits() || !takes(':') || !digits()) return 0;
    // Digits end before '.', ':' and '>', so no other way to match is lost.
    if (i < text.size() && (text[i] == '.' || text[i] == ':')) {
        ++i;
        if (!digits()) return 0;
    }
    return takes('>') ? i - at : 0;
}

}  // namespace

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t breakLength = 0;
        if (c == '\n' || c == '\v' || c == '\f') {
            breakLength = 1;
        } else if (c == '\r') {
            // CR LF is taken as one break, else "a\r\nb" would gain an empty line between its two.
            breakLength = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (c == 0xc2 && text.substr(i, 2) == "\xc2\x85") {
            breakLength = 2;
        } else if (c == 0xe2 && (text.substr(i, 3) == "\xe2\x80\xa8" || text.substr(i, 3) == "\xe2\x80\xa9")) {
            breakLength = 3;
        }
        if (breakLength) {
            result.push_back(text.substr(start, i - start));
            i += breakLength;
            start = i;
        } else {
            ++i;
        }
    }
    // The rest after the last break is a piece too: empty text gives one empty piece, and "a\n"
    // gives "a" and an empty one.
    result.push_back(text.substr(start));
    return result;
}

std::string trimmedHorizontal(std::string_view text) {
    // ASCII text, most lyrics, needs no conversion: its only such spaces are space and tab.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        const auto start = text.find_first_not_of(" \t");
        // Empty or blank text ends here, as substr would throw for a start of npos.
        if (start == std::string_view::npos) return {};
        return std::string(text.substr(start, text.find_last_not_of(" \t") - start + 1));
    }
    return trimmedWhere(text, [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; });
}

std::string trimmed(std::string_view text) {
    return trimmedWhere(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string removing(std::string_view text, const char* pattern, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
                              status);
    // A pattern that does not compile, or a replacement that fails below, leaves the text as it
    // was.
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString input = unicode(text);
    matcher.reset(input);
    const icu::UnicodeString result = matcher.replaceAll(icu::UnicodeString(), status);
    return U_FAILURE(status) ? std::string(text) : utf8(result);
}

std::string removingWordTimeTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        const std::size_t length = wordTimeTagLength(text, at);
        if (length == 0) {
            // Only this '<' is passed over, since a tag may start right after it: "<<00:01>a"
            // becomes "<a".
            ++at;
            continue;
        }
        out.append(text.substr(copied, at - copied));
        at += length;
        copied = at;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace pellucor::kit::lyrics_text
