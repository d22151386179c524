#pragma once

// The relaunch service, as much of it as the launch needs: the copy that
// relaunched this one, the wait for it to quit, the trust value fed on every
// refresh, and the settings place a relaunch left behind.

#include <cstdint>
#include <functional>
#include <optional>

#include "app/core/launch_reason.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

class MosaqRelaunch {
  public:
    static constexpr double pollInterval = 0.05;
    static constexpr double waitLimit = 10;

    static MosaqRelaunch& shared();

    std::optional<std::int32_t> relaunchedFrom() const { return relaunchedFrom_; }
    bool isWaiting() const { return isWaiting_; }
    // Reads "-mosaqRelaunchedFrom <pid>" from the launch arguments.
    void readLaunchArguments();
    void setRelaunchedFrom(std::optional<std::int32_t> pid) { relaunchedFrom_ = pid; }

    // Continues at once unless the copy before still runs with our bundle
    // identifier; then polls until it has gone, or gives up after 10 s.
    void waitForPreviousCopy(LaunchReason reason, std::function<void(LaunchReason)> continuation);
    void accessibilityChanged(bool trusted);
    void restoreSettingsPlace();

    int accessibilityCalls() const { return accessibilityCalls_; }
    void reset();

  private:
    bool previousCopyRuns() const;

    std::optional<std::int32_t> relaunchedFrom_;
    bool isWaiting_ = false;
    platform::Timer poll_;
    int accessibilityCalls_ = 0;
    std::optional<bool> lastTrust_;
};

}  // namespace pellucor
