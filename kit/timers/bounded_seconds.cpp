/*
 * Converts seconds and combines 64-bit counts without undefined results. The checked pair reports
 * an overflow as an empty optional, and the saturating pair replaces that with the end of the
 * range the true value lies beyond.
 */
#include "kit/timers/bounded_seconds.h"

#include <cmath>
#include <limits>

namespace pellucor::kit {

std::int64_t saturatedInteger(double seconds) {
    using Limits = std::numeric_limits<std::int64_t>;
    if (std::isnan(seconds)) return 0;
    // 2^63 is exact as a double; the largest int64 is not.
    if (seconds >= 9223372036854775808.0) return Limits::max();
    // -2^63 is itself an int64 and exact as a double, so it passes this strict test. The cast then
    // drops the fraction towards zero: -1.5 gives -1.
    if (seconds < -9223372036854775808.0) return Limits::min();
    return static_cast<std::int64_t>(seconds);
}

std::optional<std::int64_t> checkedSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

std::optional<std::int64_t> checkedProduct(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

std::int64_t saturatedSum(std::int64_t a, std::int64_t b) {
    using Limits = std::numeric_limits<std::int64_t>;
    // Only sums of one sign overflow, towards that sign.
    return checkedSum(a, b).value_or(a < 0 ? Limits::min() : Limits::max());
}

std::int64_t saturatedProduct(std::int64_t a, std::int64_t b) {
    using Limits = std::numeric_limits<std::int64_t>;
    // A product that overflows has no zero factor, so differing signs mean it fell below the
    // range.
    return checkedProduct(a, b).value_or((a < 0) != (b < 0) ? Limits::min() : Limits::max());
}

}  // namespace pellucor::kit
