#include "kit/dev/endpoints/network_path_monitor.h"

#include "platform/desktop/network_path.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

namespace {

// The platform's path monitor (links and default routes, watched over the
// routing socket), its answers reduced to whether the path is usable.
class SystemPathMonitor : public NetworkPathMonitor {
  public:
    ~SystemPathMonitor() override { cancel(); }

    void start(Handler handler) override {
        if (monitor_) return;
        monitor_ = std::make_unique<platform::NetworkPathMonitor>();
        monitor_->setUpdateHandler([handler = std::move(handler)](const platform::NetworkPath& path) {
            handler(path.status == platform::NetworkPath::Status::satisfied);
        });
        monitor_->start(queue_);
    }

    void cancel() override {
        if (!monitor_) return;
        monitor_->cancel();
        monitor_.reset();
    }

  private:
    platform::SerialQueue queue_{"app.ostermere.endpoints.path"};
    // After the queue: cancelled before the queue ends.
    std::unique_ptr<platform::NetworkPathMonitor> monitor_;
};

}  // namespace

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::system() { return std::make_unique<SystemPathMonitor>(); }

bool NetworkPathMonitor::hasDefaultRoute() {
    return platform::NetworkPath::read().status == platform::NetworkPath::Status::satisfied;
}

}  // namespace pellucor::kit
