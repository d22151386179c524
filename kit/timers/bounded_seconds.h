#pragma once

// Times read from documents are outside input: a duration of 1e300 seconds
// or NaN must never reach a conversion to an integer, where it would be
// undefined, and stored counts must never overflow a sum. Everything that
// turns seconds into whole numbers, or adds stored counts, goes through
// these.

#include <cstdint>
#include <optional>

namespace pellucor::kit {

// The whole number nearest below or at `seconds`' conversion, held inside
// the 64-bit range; NaN gives 0.
std::int64_t saturatedInteger(double seconds);
// a + b, none when it does not fit.
std::optional<std::int64_t> checkedSum(std::int64_t a, std::int64_t b);
// a × b, none when it does not fit.
std::optional<std::int64_t> checkedProduct(std::int64_t a, std::int64_t b);
// a + b and a × b held inside the 64-bit range: the largest (or smallest)
// value where they do not fit.
std::int64_t saturatedSum(std::int64_t a, std::int64_t b);
std::int64_t saturatedProduct(std::int64_t a, std::int64_t b);

}  // namespace pellucor::kit
