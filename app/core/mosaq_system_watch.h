#pragma once

// Five facts that decide whether the window manager may act: accessibility
// trust, Stage Manager, screen lock, displays asleep and whether the user's
// session is the active one. The owner hears of every change.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/observer_list.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/preferences_storage.h"

namespace pellucor {

class MosaqSystemWatch : public std::enable_shared_from_this<MosaqSystemWatch> {
  public:
    static constexpr double accessibilityRecheckDelay = 0.4;

    // Reads trust, Stage Manager and the lock at once; observes nothing yet.
    // `storage` holds the other applications' preferences (Stage Manager's).
    static std::shared_ptr<MosaqSystemWatch> make(platform::DistributedNotificationCenter& distributed,
                                                  platform::NotificationCenter& workspace,
                                                  std::shared_ptr<platform::PreferencesStorage> storage = nullptr);
    static std::shared_ptr<MosaqSystemWatch> make();

    std::function<void()> onChange;

    bool hasAccessibility() const { return hasAccessibility_; }
    bool stageManagerOn() const { return stageManagerOn_; }
    bool screenLocked() const { return screenLocked_; }
    bool screensAsleep() const { return screensAsleep_; }
    bool sessionInactive() const { return sessionInactive_; }

    void start();
    void stop();
    bool isObserving() const { return !observers_.empty(); }
    // Reads trust and Stage Manager again; onChange only if either changed.
    void recheck();

    bool readStageManagerOn() const;
    static bool readScreenLocked();

    MosaqSystemWatch(platform::DistributedNotificationCenter& distributed, platform::NotificationCenter& workspace,
                     std::shared_ptr<platform::PreferencesStorage> storage);

  private:
    template <typename Centre>
    void observe(Centre& centre, std::string name, std::function<void(MosaqSystemWatch&)> event);

    bool hasAccessibility_ = false;
    bool stageManagerOn_ = false;
    bool screenLocked_ = false;
    bool screensAsleep_ = false;
    bool sessionInactive_ = false;
    ObserverList observers_;
    platform::DistributedNotificationCenter& distributed_;
    platform::NotificationCenter& workspace_;
    std::shared_ptr<platform::PreferencesStorage> storage_;
};

}  // namespace pellucor
