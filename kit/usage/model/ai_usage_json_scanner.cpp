/*
 * Steps over containers, bare values and leading digits of JSON text. The methods share one
 * position that only moves forward and is left just past what was taken, so a caller alternates a
 * read or skip with the separator step. Brackets are counted, not matched by kind, and bare values
 * are not checked, so success does not mean the text is valid JSON.
 */
#include "kit/usage/model/ai_usage_json_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace pellucor::kit {

namespace {

// Bytes a container skip must look at: quotes and both kinds of brackets.
constexpr std::array<bool, 256> structural = [] {
    std::array<bool, 256> table{};
    table['"'] = table['{'] = table['}'] = table['['] = table[']'] = true;
    return table;
}();

// Where a bare value (number, literal, junk) stops.
constexpr std::array<bool, 256> bareStop = [] {
    std::array<bool, 256> table{};
    table[' '] = table['\n'] = table['\r'] = table['\t'] = true;
    table[','] = table[']'] = table['}'] = true;
    return table;
}();

}  // namespace

std::optional<AIUsageJSONRange> AIUsageJSONScanner::readString() {
    skipWhitespace();
    if (position_ < count_ && bytes_[position_] == '"') return scanString();
    // The result is dropped: the skip only brings the position to the separator, so the caller can
    // go on with the next member.
    skipValue();
    return std::nullopt;
}

bool AIUsageJSONScanner::skipValue() {
    skipWhitespace();
    if (position_ >= count_) return false;
    const char first = bytes_[position_];
    if (first == '"') return scanString().has_value();
    if (first == '{' || first == '[') {
        std::int64_t depth = 0;
        std::int64_t index = position_;
        // Plain char may be signed, and a UTF-8 byte of 0x80 or more would then index the table
        // below zero.
        const auto* bytes = reinterpret_cast<const unsigned char*>(bytes_);
        while (index < count_) {
            const unsigned char byte = bytes[index];
            if (!structural[byte]) {
                ++index;
                continue;
            }
            // Strings are jumped whole, so a bracket inside one does not change the depth.
            if (byte == '"') {
                const auto quote = closingQuote(index + 1);
                if (!quote) {
                    position_ = count_;
                    return false;
                }
                index = *quote + 1;
                continue;
            }
            if (byte == '{' || byte == '[') {
                ++depth;
            } else if (--depth == 0) {
                position_ = index + 1;
                return true;
            }
            ++index;
        }
        position_ = count_;
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(bytes_);
    while (position_ < count_ && !bareStop[bytes[position_]])
        ++position_;
    return true;
}

bool AIUsageJSONScanner::enterContainer(char open, char close) {
    skipWhitespace();
    if (position_ >= count_) return false;
    if (bytes_[position_] != open) {
        skipValue();
        return false;
    }
    ++position_;
    skipWhitespace();
    if (position_ < count_ && bytes_[position_] == close) {
        ++position_;
        return false;
    }
    return true;
}

// The text "12.5," gives 12 and stops at the comma, and "-5," gives 0. Digits that run to the end
// of the bytes give no result, because skipValue fails there.
std::optional<std::int64_t> AIUsageJSONScanner::readLeadingDigits() {
    skipWhitespace();
    std::int64_t value = 0;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    while (position_ < count_ && bytes_[position_] >= '0' && bytes_[position_] <= '9') {
        const int digit = bytes_[position_] - '0';
        // Comparing before multiplying avoids signed overflow; once at the largest value, further
        // digits keep it there.
        value = value > (most - digit) / 10 ? most : value * 10 + digit;
        ++position_;
    }
    if (!skipValue()) return std::nullopt;
    return value;
}

}  // namespace pellucor::kit
