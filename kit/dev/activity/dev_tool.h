#pragma once

// Runs the command-line tools the developer monitors read from (git, docker,
// gh, lsof…) as child processes: by absolute path with an argument vector,
// never through a shell, with a time-out. Blocks the calling thread, so it
// is never called on the main thread; `runInBackground` hands the result to
// the main loop instead.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/os_error.h"
#include "platform/foundation/result.h"

namespace pellucor::kit {

struct DevToolRun {
    // The exit code, or the number of the signal that ended the child.
    std::int32_t status = 0;
    std::string output;
    // Standard error, decoded with U+FFFD for ill-formed bytes.
    std::string errors;
    // The time-out struck while the child still ran.
    bool timedOut = false;
    // Bytes past `DevTool::outputLimit` on either stream were read and dropped.
    bool outputCut = false;

    std::string text() const;
    bool succeeded() const { return status == 0 && !timedOut; }
};

struct DevToolTiming {
    // Between SIGTERM and SIGKILL to the child's group.
    double grace = 2.0;
    // How long the pipes are still read once the child has ended and its
    // group was killed: a descendant that left the group and keeps them open
    // must not hold the caller for ever.
    double drain = 0.5;
};

struct DevTool {
    DevTool() = delete;

    using Environment = std::map<std::string, std::string>;
    // A value sets the variable, none removes it.
    using Overrides = std::map<std::string, std::optional<std::string>>;

    static constexpr const char* defaultSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";
    // Added to every child's PATH when missing, in this order, at the end.
    static constexpr const char* toolFolders[] = {"/opt/homebrew/bin", "/usr/local/bin"};
    // Each stream keeps at most this much; the rest is read and dropped, so a
    // tool that prints without end cannot fill our memory or stall.
    static constexpr std::size_t outputLimit = 32u << 20;

    using Timing = DevToolTiming;

    static std::optional<std::string> firstExecutable(const std::vector<std::string>& candidates);
    // `name` in each absolute folder of `searchPath` (a PATH value), in
    // order; a relative folder would find whatever lies where we happen to run.
    static std::vector<std::string> searchPathCandidates(std::string_view searchPath, const std::string& name);
    // This process's environment (or `base`) with the overrides applied and
    // the tool folders on PATH.
    static Environment environment(const Overrides& overrides);
    static Environment environment(const Overrides& overrides, Environment base);

    // None when the child could not be started. No environment inherits
    // ours; no input is /dev/null.
    static std::optional<DevToolRun> run(const std::string& path, const std::vector<std::string>& arguments,
                                         const std::optional<Environment>& environment,
                                         const std::optional<std::string>& input, double timeout, Timing timing = {});
    // As `run`, with why a child that could not be started was not.
    static platform::Result<DevToolRun, platform::OSError> attempt(const std::string& path,
                                                                   const std::vector<std::string>& arguments,
                                                                   const std::optional<Environment>& environment,
                                                                   const std::optional<std::string>& input,
                                                                   double timeout, Timing timing = {});
    // The same run on a thread of its own; `completion` runs on the main loop.
    static void runInBackground(std::string path, std::vector<std::string> arguments,
                                std::optional<Environment> environment, double timeout,
                                std::function<void(std::optional<DevToolRun>)> completion);
};

}  // namespace pellucor::kit
