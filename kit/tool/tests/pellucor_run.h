#pragma once

// Runs the built `pellucor` as the user would, by path with an argument
// vector: to its end, its output, errors and exit code collected, or as a
// watcher the test reads from. The child inherits nothing: the environment is
// the test's alone.

#include <string>
#include <vector>

#include "kit/dev/activity/dev_tool.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {

// Long enough for a loaded machine; a run that needs more is a fault.
inline constexpr double pellucorTimeout = 60;

// A run that could not start fails the test and reads as an empty, failed run.
DevToolRun runPellucor(const std::vector<std::string>& arguments, const DevTool::Environment& environment,
                       double timeout = pellucorTimeout);

// Whether `pid` runs: neither gone nor a zombie waiting for its reaper.
bool processRuns(pid_t pid);
// The file's text, empty when it cannot be read.
std::string fileText(const std::string& path);

// The options of `pellucor --watch ARGUMENTS`, its output on a pipe.
platform::ProcessOptions pellucorWatching(const std::vector<std::string>& arguments,
                                          const DevTool::Environment& environment);

}  // namespace pellucor::kit
