#pragma once

// Where the AI coding tools keep their files: the user's home folder and
// Application Support, and the system folders searched for the Codex
// executable before the home's own. Made from the environment, or given by a
// test or by `HOME`.

#include <string>
#include <vector>

namespace pellucor::kit {

struct AIUsageHome {
    std::string home;
    std::string applicationSupport;
    std::vector<std::string> systemFolders{"/opt/homebrew/bin", "/usr/local/bin"};

    // $HOME (else /tmp), and $XDG_DATA_HOME or ~/.local/share.
    static AIUsageHome current();
    static AIUsageHome at(std::string home);

    std::string operator/(const std::string& relative) const { return home + "/" + relative; }
};

// Whether anything (file or folder) is at the path.
bool aiUsageExists(const std::string& path);
// Whether a regular file is at the path (a link followed).
bool aiUsageIsRegularFile(const std::string& path);
bool aiUsageIsExecutableFile(const std::string& path);

}  // namespace pellucor::kit
