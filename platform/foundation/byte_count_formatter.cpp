/*
 * Turns a byte count into short text by dividing it by the style's base until the rounded number
 * is below 1,000 or the units run out. Counts and rates share the same path.
 */
#include "platform/foundation/byte_count_formatter.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace pellucor::platform {
namespace {

constexpr std::array<std::string_view, 7> units = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};

// Zeros go only after a decimal point: "1.50" becomes "1.5", "2.00" becomes "2" and "100" stays.
std::string trimmedNumber(double value, int fractionDigits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", fractionDigits, value);
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

std::string grouped(long long whole) {
    std::string digits = std::to_string(whole);
    for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string format(double bytes, ByteCountFormatter::Style style) {
    // Written as a negated comparison so that NaN is caught here too.
    if (!(bytes > 0) || !std::isfinite(bytes)) return "Zero KB";
    const double base = style == ByteCountFormatter::Style::file ? 1000 : 1024;
    if (bytes < base) {
        const auto whole = std::llround(bytes);
        // Rounding can reach the base: 999.7 in file style becomes 1,000, so it falls through and
        // reads "1 KB".
        if (whole < static_cast<long long>(base)) return grouped(whole) + (whole == 1 ? " byte" : " bytes");
    }
    std::size_t unit = 1;
    double value = bytes / base;
    for (;;) {
        const int digits = value >= 100 ? 0 : value >= 10 ? 1 : 2;
        const double scale = std::pow(10, digits);
        const double rounded = std::round(value * scale) / scale;
        // Tests the rounded number, so 999,600 bytes, which would read 1000 KB, moves on to "1
        // MB".
        if (rounded < 1000 || unit + 1 == units.size())
            return trimmedNumber(rounded, digits) + " " + std::string(units[unit]);
        // Divides the unrounded value, so rounding errors do not build up.
        value /= base;
        ++unit;
    }
}

}  // namespace

std::string ByteCountFormatter::string(std::int64_t bytes, Style style) {
    return format(static_cast<double>(bytes < 0 ? 0 : bytes), style);
}

std::string ByteCountFormatter::rate(double bytesPerSecond, Style style) {
    const auto text = format(bytesPerSecond, style);
    return text + "/s";
}

}  // namespace pellucor::platform
