#pragma once

// Where scripts for other applications run: the system's script runner
// (AppleScript and JavaScript for Automation) and its automation permission
// store. The process host runs the runner as a child process from an
// argument vector, never through a shell; the simulated host answers the
// same vectors itself, for the players of the simulated Mac. Any thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/process.h"

namespace pellucor::platform {

struct ScriptRun {
    ExitStatus status;
    // Standard output; standard error is dropped.
    std::string output;
};

class ScriptHost {
  public:
    // The Apple event status of a refused automation (errAEEventNotPermitted).
    static constexpr int automationDenied = -1743;
    // The status of a target the permission store does not know (procNotFound).
    static constexpr int applicationNotFound = -600;

    virtual ~ScriptHost() = default;
    // Runs `arguments` (the runner's path first) to its end; none when it
    // could not be started.
    virtual std::optional<ScriptRun> run(const std::vector<std::string>& arguments) = 0;
    // Whether Apple events may be sent to the application, never asking the
    // user: 0, `automationDenied` or another status; none when no target
    // descriptor can be made for the identifier.
    virtual std::optional<int> automationStatus(const std::string& bundleIdentifier) = 0;

    // The process's host (a `ProcessScriptHost` until one is installed).
    static std::shared_ptr<ScriptHost> shared();
    static void setShared(std::shared_ptr<ScriptHost> host);
};

class ProcessScriptHost final : public ScriptHost {
  public:
    std::optional<ScriptRun> run(const std::vector<std::string>& arguments) override;
    // This machine keeps no automation permissions: every target is unknown.
    std::optional<int> automationStatus(const std::string& bundleIdentifier) override;
};

}  // namespace pellucor::platform
