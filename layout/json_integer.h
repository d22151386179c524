#pragma once

// Integers read from JSON: a number is taken only when it is an exact whole
// value inside the target's range, so 3.0 reads as 3 while 3.5, 1e300 or a
// negative code never reach a narrowing conversion.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace pellucor {

template <typename Int>
std::optional<Int> exactInteger(const nlohmann::json& j) {
    constexpr auto lo = std::numeric_limits<Int>::min();
    constexpr auto hi = std::numeric_limits<Int>::max();
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(hi)) return std::nullopt;
        return static_cast<Int>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if constexpr (std::is_signed_v<Int>) {
            if (v < static_cast<std::int64_t>(lo) || v > static_cast<std::int64_t>(hi)) return std::nullopt;
        } else {
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(hi)) return std::nullopt;
        }
        return static_cast<Int>(v);
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        if (!std::isfinite(v) || v != std::trunc(v)) return std::nullopt;
        // Compare against 2^63 / 2^64 as doubles: hi itself is not representable.
        const double upper = std::ldexp(1.0, std::numeric_limits<Int>::digits);
        if (v < static_cast<double>(lo) || v >= upper) return std::nullopt;
        return static_cast<Int>(v);
    }
    return std::nullopt;
}

// As exactInteger, but a missing or unfit value fails the enclosing document.
template <typename Int>
Int exactIntegerFromJson(const nlohmann::json& j, std::string_view what) {
    if (auto v = exactInteger<Int>(j)) return *v;
    throw nlohmann::json::type_error::create(302, std::string(what) + " must be a whole number in range", &j);
}

}  // namespace pellucor
