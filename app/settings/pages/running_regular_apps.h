#pragma once

// The ordinary applications running now, as the settings pages offer them
// to choose from: one entry per bundle identifier, never this application
// itself, sorted by name in the Finder's order.

#include <string>
#include <vector>

#include "platform/foundation/finder_order.h"

namespace pellucor {

struct RunningRegularApp {
    std::string bundleID;
    std::string name;

    friend bool operator==(const RunningRegularApp&, const RunningRegularApp&) = default;
};

// Read afresh on every call, from the workspace.
std::vector<RunningRegularApp> runningRegularApps();

// The Finder's order of names.
using platform::finderOrderLess;

}  // namespace pellucor
