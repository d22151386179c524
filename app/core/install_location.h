#pragma once

// The offer to move the application into Applications (a stand-in: the
// simulated desktop has no Applications folder, so there is nothing to offer).

#include <string>

namespace pellucor {

struct InstallLocation {
    static void offerMove(const std::string& displayName);
};

}  // namespace pellucor
