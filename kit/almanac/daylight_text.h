#pragma once

// Day lengths worded for display: "12h 30m", and the change against the day
// before, "2m 5s longer than yesterday".

#include <string>

namespace pellucor {

struct DaylightText {
    DaylightText() = delete;

    // Empty for a length that is not finite.
    static std::string duration(double seconds);
    static std::string change(double today, double yesterday);
};

}  // namespace pellucor
