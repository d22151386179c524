/*
 * Normalizes UTF-8 through ICU so that texts can be compared by meaning, by look or by hash. The
 * public functions share one helper that takes the wanted ICU normalizer as a function pointer.
 * Text that is ill-formed, or that ICU fails on, passes through unchanged, so callers get a usable
 * string in those cases too.
 */
#include "layout/unicode_text.h"

#include <algorithm>
#include <functional>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace pellucor {

namespace {

bool isAscii(std::string_view text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test without the
    // cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool isWellFormedUtf8(std::string_view text) {
    // ICU indexes with int32_t. A longer text counts as ill-formed, so normalizing and
    // lower-casing return it as it is.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        // Advances i past one sequence and sets c negative if that sequence is ill-formed.
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

namespace {

// ICU would replace ill-formed bytes with U+FFFD, making different garbage
// compare equal, so such text is kept byte for byte.
std::string normalized(std::string_view utf8, const icu::Normalizer2* (*instance)(UErrorCode&)) {
    if (!isWellFormedUtf8(utf8)) return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = instance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), utf8.size()));
    icu::UnicodeString normal = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return std::string(utf8);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

}  // namespace

std::string nfc(std::string_view utf8) {
    // ASCII is always in NFC; most bundle identifiers and titles are.
    if (isAscii(utf8)) return std::string(utf8);
    return normalized(utf8, icu::Normalizer2::getNFCInstance);
}

// This form also folds case and drops ignorable characters such as the zero-width space. There is
// no ASCII shortcut as in nfc, because ASCII capitals change too.
std::string lookAlikeForm(std::string_view utf8) { return normalized(utf8, icu::Normalizer2::getNFKCCasefoldInstance); }

bool showsNothing(std::string_view utf8) {
    // Invisible characters are already gone here, so just blanks remain to be recognised, and an
    // empty form shows nothing. Ill-formed text arrives unchanged and makes c negative below,
    // which counts as visible.
    const std::string form = lookAlikeForm(utf8);
    const auto* s = reinterpret_cast<const uint8_t*>(form.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(form.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // The blank braille pattern draws no dot, though it is no space.
        if (c < 0 || (!u_isUWhiteSpace(c) && c != 0x2800)) return false;
    }
    return true;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII is its own NFC, so differing bytes settle the answer without normalizing.
    if (isAscii(a) && isAscii(b)) return false;
    return nfc(a) == nfc(b);
}

// Hashes the same form that canonicallyEqual compares, so equal texts share a hash.
std::size_t canonicalHash(std::string_view utf8) { return std::hash<std::string>{}(nfc(utf8)); }

std::string unicodeLowercased(std::string_view utf8) {
    if (!isWellFormedUtf8(utf8)) return std::string(utf8);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), utf8.size()));
    // The root locale keeps the result independent of the user's language; Turkish rules, for one,
    // would lower "I" to a dotless i.
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace pellucor
