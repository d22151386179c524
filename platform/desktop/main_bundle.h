#pragma once

// The running application's bundle: where it lies and what its information
// file says. The simulated desktop has no bundle on disk, so the world names
// one (a path and the information file's text entries); the program and the
// tests replace it.

#include <map>
#include <optional>
#include <string>

namespace pellucor::platform {

struct MainBundle {
    std::string path;
    std::map<std::string, std::string> info;

    std::optional<std::string> infoValue(const std::string& key) const;

    static const MainBundle& current();
    static void setCurrent(MainBundle bundle);
    // Back to the world's own bundle (between tests).
    static void reset();
};

}  // namespace pellucor::platform
