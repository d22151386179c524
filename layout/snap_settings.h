#pragma once

// The settings of one snap calculation.

#include <cstddef>
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "layout/repeat_mode.h"

namespace pellucor {

struct SnapSettings {
    struct GapRange {
        double lowerBound;
        double upperBound;
    };
    // The preferences keep the gap inside this range.
    static constexpr GapRange gapRange{0, 24};

    // Points kept between windows and around them; 0 means none.
    double gap = 0;
    RepeatMode repeatMode = RepeatMode::cycleSizes;
    // The share of the usable frame almostMaximize takes on each axis.
    double almostMaximizeShare = 0.9;
    // How much larger and smaller change each side, in points.
    double sizeStep = 30;

    friend bool operator==(const SnapSettings&, const SnapSettings&) = default;
};

// {"gap", "repeatMode", "almostMaximizeShare", "sizeStep"}, all required.
void to_json(nlohmann::json& j, const SnapSettings& settings);
void from_json(const nlohmann::json& j, SnapSettings& settings);

}  // namespace pellucor

template <>
struct std::hash<pellucor::SnapSettings> {
    std::size_t operator()(const pellucor::SnapSettings& settings) const noexcept;
};
