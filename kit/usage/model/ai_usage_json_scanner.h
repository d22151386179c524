#pragma once

// A forward walk over the UTF-8 bytes of JSON text that builds no tree: keys
// and strings come back as raw byte ranges (escapes left as written), values
// that are not wanted are skipped whole. The bytes are not owned. Nothing
// allocates, throws or reads past the end; failure is an absent result.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellucor::kit {

struct AIUsageJSONRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t size() const { return end - start; }
};

class AIUsageJSONScanner {
  public:
    // What follows a member or element.
    enum class Separator { comma, closed, other, end };

    AIUsageJSONScanner(const char* bytes, std::int64_t count) : bytes_(bytes), count_(count) {}
    explicit AIUsageJSONScanner(std::string_view text)
        : AIUsageJSONScanner(text.data(), static_cast<std::int64_t>(text.size())) {}

    const char* bytes() const { return bytes_; }
    std::int64_t count() const { return count_; }
    std::int64_t position() const { return position_; }
    bool atEnd() const { return position_ >= count_; }
    std::string_view text(AIUsageJSONRange range) const {
        return {bytes_ + range.start, static_cast<std::size_t>(range.size())};
    }

    void skipWhitespace() {
        while (position_ < count_ && isWhitespace(bytes_[position_]))
            ++position_;
    }
    // On an opening quote: the content up to the closing one. An unclosed
    // string moves to the end and fails.
    std::optional<AIUsageJSONRange> scanString();
    // A string, then a colon.
    std::optional<AIUsageJSONRange> nextKey();
    // A string value; any other value is skipped and fails.
    std::optional<AIUsageJSONRange> readString();
    bool skipValue();
    // True when a non-empty object begins (the brace and the white space after
    // it consumed); false for an empty object (both braces consumed), for the
    // end of the bytes and for any other value (skipped).
    bool enterObject() { return enterContainer('{', '}'); }
    bool enterArray() { return enterContainer('[', ']'); }
    // True for a comma; any other byte is consumed (typically the closing
    // brace or bracket).
    bool nextComma() { return nextSeparator() == Separator::comma; }
    // The same, telling a closing brace or bracket apart from other bytes and
    // from the end of the text: only `closed` ends a list completely, since
    // the end of the bytes means the text was cut off.
    Separator nextSeparator();
    // After white space, a run of ASCII digits read as a non-negative integer
    // (saturating), then the rest of the value skipped. No digits: 0.
    std::optional<std::int64_t> readLeadingDigits();
    // Whether a key equals the given bytes.
    bool keyIs(AIUsageJSONRange key, std::string_view name) const {
        return key.size() == static_cast<std::int64_t>(name.size()) &&
               std::string_view(bytes_ + key.start, name.size()) == name;
    }

  private:
    static constexpr bool isWhitespace(char byte) {
        return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t';
    }
    bool enterContainer(char open, char close);
    // With position after an opening quote: the index of the closing quote.
    std::optional<std::int64_t> closingQuote(std::int64_t from) const;

    const char* bytes_;
    std::int64_t count_;
    std::int64_t position_ = 0;
};

// The walk runs per key of millions of log lines: its steps are inline.

inline std::optional<std::int64_t> AIUsageJSONScanner::closingQuote(std::int64_t from) const {
    // A backslash escapes the byte after it, so walking from the string's
    // first byte and stepping over each escape is the same as counting the
    // backslashes before a quote. Sixteen bytes without either byte are
    // passed at once; strings hold long stretches of both kinds.
    std::int64_t index = from;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (index + 16 <= count_) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + index));
        const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)));
        const unsigned backslashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, backslash)));
        if ((quotes | backslashes) == 0) {
            index += 16;
            continue;
        }
        const unsigned firstQuote = quotes ? static_cast<unsigned>(__builtin_ctz(quotes)) : 16;
        const unsigned firstBackslash = backslashes ? static_cast<unsigned>(__builtin_ctz(backslashes)) : 16;
        if (firstQuote < firstBackslash) return index + firstQuote;
        index += firstBackslash + 2;
    }
#endif
    while (index < count_) {
        const char byte = bytes_[index];
        if (byte == '"') return index;
        index += byte == '\\' ? 2 : 1;
    }
    return std::nullopt;
}

inline std::optional<AIUsageJSONRange> AIUsageJSONScanner::scanString() {
    if (position_ >= count_ || bytes_[position_] != '"') return std::nullopt;
    const std::int64_t start = position_ + 1;
    const auto quote = closingQuote(start);
    if (!quote) {
        position_ = count_;
        return std::nullopt;
    }
    position_ = *quote + 1;
    return AIUsageJSONRange{start, *quote};
}

inline std::optional<AIUsageJSONRange> AIUsageJSONScanner::nextKey() {
    skipWhitespace();
    const auto key = scanString();
    if (!key) return std::nullopt;
    // Logs put the colon right after the key.
    if (position_ < count_ && bytes_[position_] == ':') {
        ++position_;
        return key;
    }
    skipWhitespace();
    if (position_ >= count_ || bytes_[position_] != ':') return std::nullopt;
    ++position_;
    return key;
}

inline AIUsageJSONScanner::Separator AIUsageJSONScanner::nextSeparator() {
    skipWhitespace();
    if (position_ >= count_) return Separator::end;
    const char byte = bytes_[position_++];
    if (byte == ',') return Separator::comma;
    if (byte == '}' || byte == ']') return Separator::closed;
    return Separator::other;
}

}  // namespace pellucor::kit
