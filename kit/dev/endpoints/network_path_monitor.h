#pragma once

// Tells, on a thread of its own, whenever the default network path may have
// changed and whether it is usable now: the platform's network path (the
// kernel's route and link events over rtnetlink), usable when a default
// route runs over a link that is up. The handler runs once when the monitor
// starts and then on every event.

#include <functional>
#include <memory>
#include <thread>

namespace pellucor::kit {

class NetworkPathMonitor {
  public:
    using Handler = std::function<void(bool satisfied)>;
    virtual ~NetworkPathMonitor() = default;
    virtual void start(Handler handler) = 0;
    // No handler runs once this returns.
    virtual void cancel() = 0;

    static std::unique_ptr<NetworkPathMonitor> system();
    // Whether this machine has a default route (IPv4 or IPv6) over a link
    // that is up.
    static bool hasDefaultRoute();
};

}  // namespace pellucor::kit
