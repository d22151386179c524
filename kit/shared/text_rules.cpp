/*
 * Trims and searches UTF-8 text by code point, splits it into grapheme clusters with ICU, and
 * derives identifiers from content. Trimming and the white-space search walk the bytes in place,
 * while the cluster functions convert to UTF-16 for ICU's break iterator and convert each piece
 * back. ICU indexes with int32_t, so a text has to be shorter than 2^31 bytes.
 */
#include "kit/shared/text_rules.h"

#include "platform/foundation/sha256.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace pellucor::kit {

namespace {

bool isWhitespaceOrNewline(UChar32 c) { return u_isUWhiteSpace(c); }
// The tab is a control character, not a space separator, so it needs its own test. The no-break
// space is a separator and is trimmed too.
bool isSpaceOrTab(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Trims code points matching `test` at both ends; ill-formed bytes stop it.
template <typename Test>
std::string trimmed(std::string_view text, Test test) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        // U8_NEXT moves its index even when the code point is then refused, so it works on a copy
        // and start moves only after the test passes.
        U8_NEXT(s, next, length, c);
        if (c < 0 || !test(c)) break;
        start = next;
    }
    int32_t end = length;
    // The backward walk is bounded by start, so a text of white space alone, where start has
    // reached length, skips it and gives an empty result. For "  a " start is 2 and end goes from
    // 4 to 3, leaving "a".
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, start, previous, c);
        if (c < 0 || !test(c)) break;
        end = previous;
    }
    return std::string(text.substr(start, end - start));
}

std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
    // The iterator keeps a reference to the text, so the caller's string must outlive it. The root
    // locale makes the clusters independent of the user's language.
    iterator->setText(text);
    return iterator;
}

}  // namespace

std::string trimmedWhitespaceAndNewlines(std::string_view text) { return trimmed(text, isWhitespaceOrNewline); }

std::string trimmedSpacesAndTabs(std::string_view text) { return trimmed(text, isSpaceOrTab); }

bool isBlankText(std::string_view text) { return trimmedWhitespaceAndNewlines(text).empty(); }

bool containsWhitespace(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // Ill-formed bytes are stepped over here, whereas in trimming they end the walk.
        if (c >= 0 && isWhitespaceOrNewline(c)) return true;
    }
    return false;
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> clusters;
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    auto iterator = characterIterator(unicode);
    // Without an iterator the list is empty, so graphemeCount() then gives 0 even for a text that
    // has characters.
    if (!iterator) return clusters;
    // Each pair of neighbouring boundaries encloses one cluster; an empty text has no second
    // boundary and gives none.
    for (int32_t start = iterator->first(), end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        std::string cluster;
        unicode.tempSubStringBetween(start, end).toUTF8String(cluster);
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

std::size_t graphemeCount(std::string_view text) { return graphemes(text).size(); }

platform::UUID contentDerivedUUID(std::string_view content) {
    const auto digest = platform::sha256(content);
    platform::UUID::Bytes bytes{};
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    // The high four bits become 5 and the low four stay, so 0xAB turns into 0x5B. In byte 8 only
    // the top two bits are replaced, so 0xFF turns into 0xBF.
    bytes[6] = (bytes[6] & 0x0F) | 0x50;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    return platform::UUID(bytes);
}

}  // namespace pellucor::kit
