#pragma once

// The platform's haptic feedback performer. This machine has no haptic
// trackpad, so the default performer only keeps what it was asked to play
// (for the program's log and for tests).

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pellucor::platform {

enum class HapticPattern : int { generic = 0, alignment = 1, levelChange = 2 };
enum class HapticPerformanceTime : int { standard = 0, now = 1, drawCompleted = 2 };

class HapticPerformer {
  public:
    virtual ~HapticPerformer() = default;
    virtual void perform(HapticPattern pattern, HapticPerformanceTime time) = 0;
};

// Plays nothing; remembers each request.
class RecordingHapticPerformer : public HapticPerformer {
  public:
    void perform(HapticPattern pattern, HapticPerformanceTime time) override {
        std::lock_guard lock(lock_);
        performed_.emplace_back(pattern, time);
    }
    std::vector<std::pair<HapticPattern, HapticPerformanceTime>> performed() const {
        std::lock_guard lock(lock_);
        return performed_;
    }

  private:
    mutable std::mutex lock_;
    std::vector<std::pair<HapticPattern, HapticPerformanceTime>> performed_;
};

struct HapticFeedbackManager {
    HapticFeedbackManager() = delete;
    static HapticPerformer& defaultPerformer();
};

}  // namespace pellucor::platform
