/*
 * Resolves relative paths against the process's current folder and hands a failure to read it back
 * as text instead of throwing.
 */
#include "kit/tool/working_folder.h"

#include <system_error>

namespace pellucor::kit {

platform::Result<std::filesystem::path, std::string> workingFolder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    if (error) return platform::fail("the working folder cannot be read: " + error.message());
    return folder;
}

platform::Result<std::string, std::string> againstWorkingFolder(const std::string& path) {
    if (path.starts_with('/')) return path;
    const auto folder = workingFolder();
    if (!folder) return platform::fail(folder.error());
    // Dot segments are folded by text alone, without following links: "../c" against "/a/b" gives
    // "/a/c".
    return (*folder / path).lexically_normal().string();
}

}  // namespace pellucor::kit
