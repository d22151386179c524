#pragma once

// A duration as a script writes it: "1.5", "1.5s" or "300ms".

#include <optional>
#include <string_view>

namespace pellucor {

// Seconds; none for anything else, a negative value or one too large to be
// a number.
std::optional<double> parseDuration(std::string_view text);

}  // namespace pellucor
