#pragma once

// The watchdog: a shell that outlives nothing but our process. It waits for
// the end of a pipe only we hold open, and when the pipe ends while the saved
// tiling values still name our process as their owner, it puts macOS's tiling
// settings back with the defaults tool.

#include <sys/types.h>
#include <string>
#include <string_view>

#include "platform/foundation/process.h"

namespace pellucor {

// The tool the script restores with on macOS.
inline constexpr std::string_view kMacDefaultsTool = "/usr/bin/defaults";

// The script run by "/bin/sh -c", with `toolPath` as the defaults tool. With
// the default path the text is exactly the one the system ships.
std::string macTilingWatchdogScript(std::string_view toolPath = kMacDefaultsTool);

// A tool path is put into the script as it is, so only plain path characters
// are accepted: anything else could change what the shell runs.
bool isPlainToolPath(std::string_view toolPath);

// How "/bin/sh" is started: the script with `pid`, `appDomain` and
// `windowManagerDomain` as $1..$3, the environment PATH and HOME only, a
// pipe we hold as standard input, /dev/null as standard output and error,
// in a session of its own and with no other descriptor of ours.
platform::ProcessOptions macTilingWatchdogOptions(pid_t pid, std::string_view appDomain,
                                                  std::string_view windowManagerDomain, std::string_view home,
                                                  std::string_view toolPath = kMacDefaultsTool);

}  // namespace pellucor
