#pragma once

// The three facts the list builder needs about a listening process: its
// executable, its argument vector and the project its working folder
// belongs to. Held as functions, so the builder runs on recorded data too;
// `system()` reads the process file system.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit {

struct LocalServerInspector {
    std::function<std::optional<std::string>(std::int32_t pid)> path;
    // The command's own name first; empty when it cannot be read.
    std::function<std::vector<std::string>(std::int32_t pid)> arguments;
    std::function<std::optional<std::string>(std::int32_t pid)> project;

    static LocalServerInspector system();

    // How many folders the project walk looks at, the working one included.
    static constexpr int projectLevels = 6;
    static constexpr const char* projectMarkers[] = {"package.json", ".git",    "Cargo.toml",   "pyproject.toml",
                                                     "go.mod",       "Gemfile", "composer.json"};
    // The project a working folder belongs to: the nearest package.json's
    // name, else the nearest folder with a project marker, else the folder
    // itself; none for "/" and the home folder.
    static std::optional<std::string> projectName(const std::string& folder);
    static std::optional<std::string> projectName(const std::string& folder, const std::string& home);

    // The last component, as the platform's paths have it: trailing slashes
    // do not count and "/" stays "/".
    static std::string lastPathComponent(std::string_view path);

    // The argument vector in a /proc/PID/cmdline text: NUL-ended texts.
    static std::vector<std::string> argumentsFromCommandLine(std::string_view bytes);
};

}  // namespace pellucor::kit
