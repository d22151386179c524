/*
 * Reads loosely typed JSON values as numbers and dates, and hashes strings for use within one
 * process. The lookups return a null pointer for what is absent and the converters accept one, so
 * member() can be passed straight into number() or date() without a check between. Text dates have
 * two routes: a quick one for the common UTC form, and the full parser for whatever that one
 * declines. The hash functions share a random seed that is drawn once per process.
 */
#include "kit/usage/model/ai_usage_json.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace pellucor::kit::AIUsageJSON {

using platform::Date;

std::optional<double> decimal(std::string_view text) {
    if (text.empty() || text.size() > 512) return std::nullopt;
    // strtod alone would also accept leading spaces, hexadecimal, "inf" and "nan"; the byte check
    // rules these out first.
    for (const char byte : text) {
        const bool allowed =
            (byte >= '0' && byte <= '9') || byte == '.' || byte == '-' || byte == '+' || byte == 'e' || byte == 'E';
        if (!allowed) return std::nullopt;
    }
    const std::string copy(text);
    // strtod in the C locale's form: the decimal point is always ".".
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale);
    // The whole text has to be used up: "1-2" stops after the 1 and "-" does not start at all, so
    // both give nothing.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::optional<double> number(const nlohmann::json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return decimal(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<Date> date(const nlohmann::json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) return Date::fromUnixTime(value->get<double>());
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    // Numeric text is tried first and means Unix seconds, so "2026" is 2026 seconds after the
    // epoch and not a year.
    if (auto seconds = decimal(text)) return Date::fromUnixTime(*seconds);
    return isoDate(text);
}

std::optional<Date> isoDate(std::string_view text) { return Date::fromISO8601(text); }

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last. For 2026-01-01 the year becomes 2025, era 5, year of era 25 and day of year 306;
// the day of era is 9125 + 6 - 1 / 4 rounded to 0 + 306 = 9437, and 5 * 146097 + 9437 - 719468 =
// 20454.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    if (month <= 2) year -= 1;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // belongs to era -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::optional<double> fastISODate(std::string_view bytes) {
    const auto digit = [&](std::size_t index) { return bytes[index] >= '0' && bytes[index] <= '9'; };
    const auto value = [&](std::size_t index, std::size_t length) {
        int result = 0;
        for (std::size_t offset = 0; offset < length; ++offset)
            result = result * 10 + (bytes[index + offset] - '0');
        return result;
    };
    const std::size_t size = bytes.size();
    // The length is tested first, so the fixed positions after it are within the text.
    bool fast = size >= 20 && bytes[4] == '-' && bytes[7] == '-' && bytes[10] == 'T' && bytes[13] == ':' &&
                bytes[16] == ':' && bytes[size - 1] == 'Z';
    if (fast) {
        // value() does no checking of its own, so these positions must be known to be digits
        // before it is called.
        for (const std::size_t index : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
            fast = fast && digit(index);
    }
    double fraction = 0;
    if (fast && size != 20) {
        fast = bytes[19] == '.';
        double weight = 0.1;
        // Stops before the closing "Z". For ".500Z" the sum is 0.5, and a point with no digits
        // after it adds nothing.
        for (std::size_t index = 20; fast && index + 1 < size; ++index) {
            fast = digit(index);
            fraction += (bytes[index] - '0') * weight;
            weight /= 10;
        }
    }
    if (fast) {
        const int month = value(5, 2), day = value(8, 2), hour = value(11, 2), minute = value(14, 2),
                  second = value(17, 2);
        // Second 60 is let through for leap seconds and counts as the start of the next minute.
        // Any value out of range goes on to the full parser instead of failing here.
        fast = month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 60;
        if (fast) {
            const double days = static_cast<double>(daysFromCivil(value(0, 4), month, day));
            return days * 86400 + hour * 3600 + minute * 60 + second + fraction;
        }
    }
    if (auto date = isoDate(bytes)) return date->unixTime();
    return std::nullopt;
}

// The pointer refers into the given value and is good only while that lives unchanged. A member
// that is present but null gives a pointer to it, not a null pointer.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

}  // namespace pellucor::kit::AIUsageJSON

namespace pellucor::kit {

namespace {

// Differs from run to run, so hashes built on it mean nothing outside this process and must not be
// stored.
std::uint64_t processSeed() {
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }();
    return seed;
}

constexpr std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

}  // namespace

// Takes eight bytes at a time and then the rest: 20 bytes are two words and a tail of 4. The
// copies avoid unaligned reads, and the tail is skipped when nothing is left, which also covers
// empty text.
std::uint64_t aiUsageHash(std::string_view bytes, std::uint64_t salt) {
    std::uint64_t hash = mix(processSeed() ^ salt ^ (bytes.size() * 0x9e3779b97f4a7c15ULL));
    std::size_t index = 0;
    for (; index + 8 <= bytes.size(); index += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + index, 8);
        hash = mix(hash ^ word) * 0x9e3779b97f4a7c15ULL;
    }
    std::uint64_t tail = 0;
    if (index < bytes.size()) std::memcpy(&tail, bytes.data() + index, bytes.size() - index);
    return mix(hash ^ tail ^ (static_cast<std::uint64_t>(bytes.size() - index) << 56));
}

std::uint64_t aiUsageHashPair(std::string_view first, std::optional<std::string_view> second) {
    // The first string's hash seeds the second, and its length is in it.
    const std::uint64_t head = aiUsageHash(first);
    // A missing second string gets its own constant and skips the second hash, which keeps it
    // apart from an empty one.
    if (!second) return mix(head ^ 0x5bd1e9955bd1e995ULL);
    return aiUsageHash(*second, head);
}

}  // namespace pellucor::kit
