#pragma once

// A running application of the simulated Mac, as the workspace lists it, and
// how it answers accessibility calls. The answering side is read and changed
// from connection threads, so it keeps its own lock.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"

namespace pellucor::platform {

enum class ActivationPolicy { regular, accessory, prohibited };

// How an application answers accessibility calls.
struct AccessibilityBehaviour {
    // Seconds each call takes to answer, on the program's clock (virtual in
    // tests and in the program), so batches of calls cost program time.
    double answerDelay = 0;
    // No answer at all: every call waits for the caller's time-out, in real time.
    bool hangs = false;
    // "AXEnhancedUserInterface"; none when the application has no such attribute.
    std::optional<bool> enhancedUserInterface;
};

// One attribute write the application received, its value as text.
struct AccessibilityWrite {
    std::uint32_t window = 0;  // 0 for the application element
    std::string attribute;
    std::string value;
    friend bool operator==(const AccessibilityWrite&, const AccessibilityWrite&) = default;
};

class RunningApplication {
  public:
    RunningApplication(pid_t pid, std::optional<std::string> bundleIdentifier, std::optional<std::string> localizedName,
                       ActivationPolicy policy)
        : pid_(pid),
          bundleIdentifier_(std::move(bundleIdentifier)),
          policy_(policy),
          localizedName_(std::move(localizedName)) {}

    pid_t processIdentifier() const { return pid_; }
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    // A copy: the name can change while connection threads read it.
    std::optional<std::string> localizedName() const;
    ActivationPolicy activationPolicy() const { return policy_; }
    bool isTerminated() const { return terminated_.load(); }
    bool isHidden() const { return hidden_.load(); }

    // Asks the application to come to the front; false when it refused (the
    // desktop decides) or has ended. Options are recorded, not interpreted.
    bool activateWithOptions(unsigned options);
    bool activateFromApplication(const std::shared_ptr<RunningApplication>& from, unsigned options);

    // This process.
    static std::shared_ptr<RunningApplication> current();

    AccessibilityBehaviour accessibilityBehaviour() const;
    // Wakes calls waiting on the application, so a hang that ends answers at once.
    void setAccessibilityBehaviour(AccessibilityBehaviour behaviour);
    void setEnhancedUserInterface(std::optional<bool> value);

    enum class Answer { answered, timedOut, gone };
    // Waits, on the caller's thread, as long as the application takes to
    // answer one call, at most `timeout` seconds; counts the call.
    Answer awaitAnswer(double timeout) const;
    // Every call waiting on the application waits for a time the program's
    // clock has not reached: nothing goes on for it until time moves.
    bool waitsForTheClock() const;
    int accessibilityCalls() const { return calls_.load(); }

    void recordWrite(AccessibilityWrite write);
    std::vector<AccessibilityWrite> accessibilityWrites() const;
    void clearAccessibilityWrites();

  private:
    friend class Desktop;
    friend class Application;
    void markTerminated();
    void rename(std::string name);
    Answer awaitOnClock(VirtualClock& clock, double delay, double timeout) const;

    pid_t pid_;
    std::optional<std::string> bundleIdentifier_;
    ActivationPolicy policy_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> hidden_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<std::string> localizedName_;
    AccessibilityBehaviour behaviour_;
    std::vector<AccessibilityWrite> writes_;
    mutable std::atomic<int> calls_{0};
    // When each call waiting on the program's clock is answered.
    mutable std::multiset<double> wakes_;
};

using RunningApplicationPtr = std::shared_ptr<RunningApplication>;

}  // namespace pellucor::platform
