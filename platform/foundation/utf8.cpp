/*
 * Checks UTF-8 and converts to and from it one code point at a time. One strict decoder serves
 * both the well-formedness check and the UTF-16 conversion, which walk the text by letting it move
 * their position on. The direction check walks with ICU's macro instead, which steps over
 * malformed bytes rather than stopping at them.
 */
#include "platform/foundation/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pellucor::platform {

namespace {

// Decodes one code point at `at`, or returns false when the bytes there are
// not a well-formed sequence.
bool nextCodePoint(std::string_view text, std::size_t& at, std::uint32_t& codePoint) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        at += 1;
        return true;
    }
    std::size_t length;
    std::uint32_t minimum;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and 0xF5 upwards would pass
    // U+10FFFF, so no branch takes them.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
        std::uint8_t continuation = byte(at + i);
        if ((continuation & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = codePoint << 6 | (continuation & 0x3F);
    }
    // Lead bytes alone do not rule out every bad value: E0 80 80 decodes to 0, below its minimum
    // of 0x800, and ED A0 80 to the surrogate 0xD800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    // Moved only on success, so after a failure `at` still marks the start of the bad sequence.
    at += length;
    return true;
}

}  // namespace

bool isWellFormedUtf8(std::string_view text) {
    std::size_t at = 0;
    std::uint32_t codePoint = 0;
    while (at < text.size()) {
        if (!nextCodePoint(text, at, codePoint)) return false;
    }
    return true;
}

// The range of `c` is not checked, so it must be a code point that UTF-8 can hold. U+00E9 takes
// the two-byte branch and becomes C3 A9.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    std::size_t at = 0;
    std::uint32_t c = 0;
    // Malformed input ends the conversion, and what came before it is returned.
    while (at < text.size() && nextCodePoint(text, at, c)) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string directionIsolated(std::string_view text) {
    bool directional = false;
    for (std::int32_t at = 0, length = static_cast<std::int32_t>(text.size()); at < length && !directional;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), at, length, c);
        // U8_NEXT has already moved `at` past the malformed bytes, so this cannot loop for ever.
        if (c < 0) continue;
        switch (u_charDirection(c)) {
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
            case U_LEFT_TO_RIGHT_EMBEDDING:
            case U_LEFT_TO_RIGHT_OVERRIDE:
            case U_RIGHT_TO_LEFT_EMBEDDING:
            case U_RIGHT_TO_LEFT_OVERRIDE:
            case U_POP_DIRECTIONAL_FORMAT:
            case U_LEFT_TO_RIGHT_ISOLATE:
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE:
            case U_POP_DIRECTIONAL_ISOLATE:
                directional = true;
                break;
            default:
                break;
        }
    }
    if (!directional) return std::string(text);
    return "\u2068" + std::string(text) + "\u2069";
}

}  // namespace pellucor::platform
