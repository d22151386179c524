#pragma once

// What is known of a window's size limits: a minimum learned from windows
// that came out larger than asked, and a maximum when one is known. Kept in
// memory per window by the engine.

#include <cstddef>
#include <functional>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "platform/geometry/geometry.h"

namespace pellucor {

struct SizeLimits {
    Size minimum;
    // A component of 0 or less bounds nothing on that axis.
    std::optional<Size> maximum;

    // How much larger than asked a window must come out before a minimum is learned.
    static constexpr double readBackTolerance = 2;
    // A minimum reaching this share of the usable area on both axes is not believed.
    static constexpr double untrustedShare = 0.9;

    static SizeLimits minimumOf(double width, double height) { return {Size(width, height), std::nullopt}; }
    static SizeLimits fixed(Size size) { return {size, size}; }

    bool isFixed() const;
    bool isTrusted(Size area) const;
    // The tighter of the two: the larger minimum and the smaller maximum per
    // axis, where a maximum component that bounds nothing gives way to a bound.
    SizeLimits merged(const SizeLimits& other) const;

    // The limits to store after a frame write asked for `asked` and the
    // window reported `got`, or nothing when there is nothing new to learn.
    static std::optional<SizeLimits> learned(const std::optional<SizeLimits>& known, Size asked, Size got, Size area);

    friend bool operator==(const SizeLimits&, const SizeLimits&) = default;
};

// {"minimum": [w, h], "maximum": [w, h]}; "maximum" only when present.
void to_json(nlohmann::json& j, const SizeLimits& limits);
void from_json(const nlohmann::json& j, SizeLimits& limits);

}  // namespace pellucor

template <>
struct std::hash<pellucor::SizeLimits> {
    std::size_t operator()(const pellucor::SizeLimits& limits) const noexcept;
};
