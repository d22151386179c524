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
    // Where its resources lie on this machine, when not in the bundle at
    // `path` (the world's bundle is not on disk; the program's resources
    // are built beside it).
    std::optional<std::string> resourcesFolder;

    std::optional<std::string> infoValue(const std::string& key) const;
    // `resourcesFolder`, else "Contents/Resources" of `path`; empty without a path.
    std::string resourcesPath() const;

    static const MainBundle& current();
    static void setCurrent(MainBundle bundle);
    // Back to the world's own bundle (between tests).
    static void reset();
};

}  // namespace pellucor::platform
