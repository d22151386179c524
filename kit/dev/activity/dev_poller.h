#pragma once

// The poll timer of the developer monitors: work runs every interval while
// some client has registered an interest key and the kit is not paused, and
// once more when a pause ends if a look is due by then. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/dev/activity/pellucor_activity.h"
#include "platform/foundation/date.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

class DevPoller : public std::enable_shared_from_this<DevPoller> {
  public:
    using Work = std::function<void()>;

    // A look is due once the last one is this share of the interval old.
    static constexpr double dueFactor = 0.8;

    static std::shared_ptr<DevPoller> make(double interval, Work work,
                                           PellucorActivity& activity = PellucorActivity::shared());
    ~DevPoller();
    DevPoller(const DevPoller&) = delete;
    DevPoller& operator=(const DevPoller&) = delete;

    void setWanted(const std::string& key, bool wanted);
    const std::set<std::string>& keys() const { return keys_; }
    bool isWanted() const { return !keys_.empty(); }

    double interval() const { return interval_; }
    // A different value restarts the period from now.
    void setInterval(double interval);
    std::optional<platform::Date> lastLook() const { return lastLook_; }
    bool isDue() const;

    void lookIfDue();
    // Looks whatever the keys, the pauses and the due rule say.
    void lookNow();
    void reschedule();

    // The running timer (present exactly while a key is registered).
    const std::optional<platform::Timer>& timer() const { return timer_; }

  private:
    DevPoller(double interval, Work work, PellucorActivity& activity);
    void look();

    std::set<std::string> keys_;
    double interval_;
    std::optional<platform::Date> lastLook_;
    Work work_;
    std::optional<platform::Timer> timer_;
    PellucorActivity& activity_;
};

}  // namespace pellucor::kit
