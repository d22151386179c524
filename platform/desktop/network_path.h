#pragma once

// The simulated Mac's network path: whether it is online, which kinds of
// interface it uses and has, and whether its link costs or is held back. A
// path monitor delivers the path when it starts and again after each change
// on the queue it was started on. The machine's paths come from Linux: the
// links under /sys/class/net and the default routes in /proc/net, read again
// whenever the kernel's routing socket reports a change. Tests give a source
// of their own.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/foundation/published.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::platform {

struct NetworkPath {
    enum class Status { satisfied, unsatisfied, requiresConnection };
    enum class InterfaceType { other, wifi, cellular, wiredEthernet, loopback };

    Status status = Status::unsatisfied;
    std::set<InterfaceType> used;
    // In the system's order of preference.
    std::vector<InterfaceType> available;
    bool isExpensive = false;
    bool isConstrained = false;

    bool uses(InterfaceType type) const { return used.contains(type); }
    bool operator==(const NetworkPath&) const = default;

    // The path the links and routes below `root` describe.
    static NetworkPath read(const std::filesystem::path& root = "/");
};

class NetworkPathSource {
  public:
    virtual ~NetworkPathSource() = default;
    virtual NetworkPath current() = 0;
    // `changed` runs on a thread of the source's after each change, until
    // the subscription ends.
    virtual Subscription watch(std::function<void()> changed) = 0;

    // Linux's links and routes, watched through the routing socket.
    static std::shared_ptr<NetworkPathSource> system();
};

class NetworkPathMonitor {
  public:
    using Handler = std::function<void(const NetworkPath&)>;

    explicit NetworkPathMonitor(std::shared_ptr<NetworkPathSource> source = NetworkPathSource::system());
    ~NetworkPathMonitor();
    NetworkPathMonitor(const NetworkPathMonitor&) = delete;
    NetworkPathMonitor& operator=(const NetworkPathMonitor&) = delete;

    // Set before `start`.
    void setUpdateHandler(Handler handler) { handler_ = std::move(handler); }
    void start(SerialQueue& queue);
    // No delivery starts after this returns.
    void cancel();

  private:
    struct State {
        std::mutex lock;
        bool cancelled = false;
    };
    std::shared_ptr<NetworkPathSource> source_;
    Handler handler_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    Subscription watch_;
};

}  // namespace pellucor::platform
