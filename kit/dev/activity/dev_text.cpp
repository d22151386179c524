/*
 * Turns the raw bytes of tools into valid UTF-8, splits text into lines and changes case. Decoding
 * and splitting step through the bytes with ICU's U8_NEXT, which moves the index past one
 * character or ill-formed piece and gives a negative value for the latter. Decoding and
 * lowercasing first try a plain ASCII path that needs no ICU.
 */
#include "kit/dev/activity/dev_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace pellucor::kit {

namespace {

// Newlines as the platform's line splitting knows them.
bool isLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string decodedUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = static_cast<int32_t>(bytes.size());
    // Most of what tools print is ASCII: nothing to replace.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // One replacement per maximal ill-formed subpart, as ICU steps.
        U8_NEXT(s, i, length, c);
        if (c < 0)
            text += "\xEF\xBF\xBD";
        else
            text.append(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
    return text;
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> result;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t lineStart = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c >= 0 && isLineBreak(c)) {
            // In "a\r\nb" the CR ends "a", and the LF then finds nothing since the last break, so
            // CR LF adds no empty line.
            if (at > lineStart) result.emplace_back(text.substr(lineStart, at - lineStart));
            lineStart = i;
        }
    }
    if (length > lineStart) result.emplace_back(text.substr(lineStart));
    return result;
}

std::string lowercased(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lower(text);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    std::string lower;
    // The whole string is mapped at once because lower case can depend on neighbouring letters, as
    // with the Greek final sigma. The root locale keeps "I" from becoming a dotless i under
    // Turkish rules.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

std::string upperFirst(const std::string& text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
    // Text that starts with an ill-formed sequence is returned unchanged.
    if (c < 0) return text;
    std::string first;
    icu::UnicodeString(c).toUpper(icu::Locale::getRoot()).toUTF8String(first);
    // The index counts the bytes of the original character, not of its capital: "ßa" skips two
    // bytes and gives "SSa".
    return first + text.substr(static_cast<size_t>(i));
}

}  // namespace pellucor::kit
