#pragma once

// How far a drawing lies from a reference picture, for tests that hold
// pictures against references with a tolerance.

#include <optional>
#include <string>

#include "platform/render/canvas.h"

namespace pellucor::platform::render {

struct PictureDifference {
    // The mean difference per channel (0...255).
    double meanDifference = 0;
    // Channels that differ by more than 24.
    long differingChannels = 0;
    long channels = 0;
    int largestDifference = 0;
};

// None when the reference cannot be read or has another size.
std::optional<PictureDifference> differenceFromPng(const Canvas& canvas, const std::string& referencePath);
// Between two drawings; none when their sizes differ.
std::optional<PictureDifference> differenceBetween(const Canvas& a, const Canvas& b);

// The tests' tolerance: a mean difference under 1 and under 0.2 % of the
// channels off by more than 24. With PELLUCOR_WRITE_REFERENCES set the
// drawing is written as the new reference first. Empty when it matches,
// else what went wrong.
std::string mismatchWithReference(const Canvas& canvas, const std::string& referencePath);

}  // namespace pellucor::platform::render
