#pragma once

// How many display refreshes one animation step spans, adapted to how long
// the steps actually take.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellucor {

struct AnimationPacing {
    // A rate of 0 or less is taken as 60 frames per second.
    explicit AnimationPacing(std::int64_t maximumRate, std::optional<double> initialRate = std::nullopt);

    // Steps per second, and the seconds one step may take.
    double rate() const;
    double interval() const;

    // Called after each step with the seconds it took.
    void observe(double cost);

    std::int64_t maximumRate;
    // Always a power of two, at least 1.
    std::int64_t divisor = 1;
    std::int64_t slow = 0;
    std::int64_t fast = 0;
    // The most recent step costs, oldest first, at most kept.
    std::vector<double> costs;

    static constexpr std::size_t kept = 8;

    friend bool operator==(const AnimationPacing&, const AnimationPacing&) = default;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::AnimationPacing> {
    std::size_t operator()(const pellucor::AnimationPacing& pacing) const noexcept;
};
