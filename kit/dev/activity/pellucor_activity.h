#pragma once

// Why the kit's periodic work should stop for now: the Mac is asleep, its
// displays are asleep, the login session is not the active one, or the screen
// is locked. Polling components ask it before each tick and hear when the
// Mac turns idle and when it is active again. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

class PellucorActivity : public std::enable_shared_from_this<PellucorActivity> {
  public:
    enum class Pause { asleep, displaysAsleep, away, locked };
    using Handler = std::function<void()>;

    // The process's instance, on the workspace centre and the desktop's
    // distributed centre; made on first use.
    static PellucorActivity& shared();
    // An instance of its own (tests): observes the two centres until it goes.
    static std::shared_ptr<PellucorActivity> make(platform::NotificationCenter& workspace,
                                                  platform::DistributedNotificationCenter& distributed);
    ~PellucorActivity();
    PellucorActivity(const PellucorActivity&) = delete;
    PellucorActivity& operator=(const PellucorActivity&) = delete;

    bool isActive() const { return pauses_.empty(); }
    const std::set<Pause>& pauses() const { return pauses_; }

    // Handlers are only ever added: wake handlers run when the last pause is
    // lifted, pause handlers when the first one begins.
    void onWake(Handler handler) { wakeHandlers_.push_back(std::move(handler)); }
    void onPause(Handler handler) { pauseHandlers_.push_back(std::move(handler)); }

    void pause(Pause reason);
    void resume(Pause reason);

    // A repeating timer on the current run loop whose ticks are dropped while
    // paused; the tolerance is 0.2 × interval unless given. The caller keeps
    // and invalidates it.
    platform::Timer repeatingTimer(double interval, std::optional<double> tolerance, Handler handler);
    // Calls the handler now unless paused; a dropped call is not made up.
    void runUnlessPaused(const Handler& handler) const;

    static std::string_view name(Pause reason);

  private:
    PellucorActivity(platform::NotificationCenter& workspace, platform::DistributedNotificationCenter& distributed);
    void observe();

    std::set<Pause> pauses_;
    std::vector<Handler> wakeHandlers_;
    std::vector<Handler> pauseHandlers_;
    platform::NotificationCenter& workspace_;
    platform::DistributedNotificationCenter& distributed_;
    std::vector<platform::NotificationCenter::Token> workspaceTokens_;
    std::vector<platform::DistributedNotificationCenter::Token> distributedTokens_;
};

}  // namespace pellucor::kit
