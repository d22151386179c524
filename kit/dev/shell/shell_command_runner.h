#pragma once

// Runs the user's own shell commands in the background under zsh (running
// the text through the shell is the job), collects what they print on one
// pipe, stops them on request or at their time limit, and reports each run
// once through `onFinish`. Main thread only, apart from each run's reader
// and waiter threads, which touch only that run's output buffer and post to
// the main loop.

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/shell/shell_command.h"
#include "platform/foundation/published.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

class ShellCommandRunner : public std::enable_shared_from_this<ShellCommandRunner> {
  public:
    static constexpr const char* shell = "/bin/zsh";
    // How long a finished shell's pipe may still be drained.
    static constexpr double drainTime = 0.5;
    static constexpr double drainStep = 0.05;
    static constexpr double killGrace = 2.0;

    using Environment = std::map<std::string, std::string>;
    using OnFinish = std::function<void(const platform::UUID&, const ShellCommandResult&)>;

    static std::shared_ptr<ShellCommandRunner> make(std::string shellPath = shell);
    ~ShellCommandRunner();
    ShellCommandRunner(const ShellCommandRunner&) = delete;
    ShellCommandRunner& operator=(const ShellCommandRunner&) = delete;

    // The runs in progress, with the dates they were asked for.
    platform::Published<std::map<platform::UUID, platform::Date>> running;
    OnFinish onFinish;
    bool readsStartupFiles = true;

    // False when refused (running already, or a blank command); true when
    // taken, whether it launched or was reported at once as not started.
    bool start(const ShellCommand& command, const std::optional<Environment>& environment = std::nullopt);
    void stop(const platform::UUID& id);
    bool isRunning(const platform::UUID& id) const { return running->contains(id); }
    std::optional<std::string> latestLine(const platform::UUID& id) const;
    // The process group a run leads (its shell's pid), while it runs.
    std::optional<pid_t> processGroup(const platform::UUID& id) const;

    static std::vector<std::string> arguments(const std::string& command, bool readsStartupFiles);
    // The shell's wrapper that reads the user's .zshrc quietly, then runs $1.
    static const std::string& startupWrapper();

  private:
    struct Job;
    explicit ShellCommandRunner(std::string shellPath);
    void end(const platform::UUID& id, ShellCommandOutcome why);
    void finish(const platform::UUID& id, double noticed);
    void report(const platform::UUID& id, const ShellCommandResult& result);

    std::string shellPath_;
    std::map<platform::UUID, std::shared_ptr<Job>> jobs_;
};

}  // namespace pellucor::kit
