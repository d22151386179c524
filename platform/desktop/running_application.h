#pragma once

// A running application of the simulated Mac, as the workspace lists it.

#include <sys/types.h>
#include <memory>
#include <optional>
#include <string>

namespace pellucor::platform {

enum class ActivationPolicy { regular, accessory, prohibited };

class RunningApplication {
  public:
    RunningApplication(pid_t pid, std::optional<std::string> bundleIdentifier, std::optional<std::string> localizedName,
                       ActivationPolicy policy)
        : pid_(pid),
          bundleIdentifier_(std::move(bundleIdentifier)),
          localizedName_(std::move(localizedName)),
          policy_(policy) {}

    pid_t processIdentifier() const { return pid_; }
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    const std::optional<std::string>& localizedName() const { return localizedName_; }
    ActivationPolicy activationPolicy() const { return policy_; }
    bool isTerminated() const { return terminated_; }

    // This process.
    static std::shared_ptr<RunningApplication> current();

  private:
    friend class Desktop;
    friend class Application;
    pid_t pid_;
    std::optional<std::string> bundleIdentifier_;
    std::optional<std::string> localizedName_;
    ActivationPolicy policy_;
    bool terminated_ = false;
};

using RunningApplicationPtr = std::shared_ptr<RunningApplication>;

}  // namespace pellucor::platform
