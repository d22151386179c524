#pragma once

// Other processes by their identifier: whether one still runs, which
// application it is, and a bounded wait for it to end. An application of the
// simulated desktop answers for itself; any other process is a real one,
// which counts as this application when it runs this program's executable.

#include <sys/types.h>

#include <optional>
#include <string>

namespace pellucor::platform {

struct ProcessLookup {
    ProcessLookup() = delete;
    // Signal 0 reaches it and it has not ended (a zombie has).
    static bool isAlive(pid_t pid);
    // None when no application runs under that identifier.
    static std::optional<std::string> bundleIdentifier(pid_t pid);
    // Real time, at most `seconds`; true once the process has ended.
    static bool waitForExit(pid_t pid, double seconds);
};

}  // namespace pellucor::platform
