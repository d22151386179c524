#pragma once

// The working folder that relative paths on the command line are read
// against. A folder that was deleted or unmounted under the shell makes
// every relative path look missing; each command says that instead.

#include <filesystem>
#include <string>

#include "platform/foundation/result.h"

namespace pellucor::kit {

// The folder, or "the working folder cannot be read: REASON".
platform::Result<std::filesystem::path, std::string> workingFolder();

// `path` made absolute against the working folder (an absolute one as it
// is), or why it cannot be.
platform::Result<std::string, std::string> againstWorkingFolder(const std::string& path);

}  // namespace pellucor::kit
