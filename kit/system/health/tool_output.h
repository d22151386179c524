#pragma once

// Runs a system tool at a fixed path and gives back what it wrote to its
// standard output, or nothing when it could not start, failed or ran past
// its time-out. Blocks its caller until the tool (and anything it left
// holding the pipe) is dealt with; parsing is the caller's.

#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_tool.h"

namespace pellucor::kit {

// The time-out every caller of a system tool gives it.
inline constexpr double systemToolTimeout = 10.0;

// After the time-out the tool's group gets SIGTERM, then SIGKILL once
// `timing.grace` has passed.
std::optional<std::string> toolOutput(const std::string& path, const std::vector<std::string>& arguments,
                                      double timeout, DevToolTiming timing = {});

}  // namespace pellucor::kit
