#pragma once

// Publishes the batteries of the Mac's accessories while at least one view
// wants them. Reads run on a serial queue of their own when it starts, every
// minute while no activity pause is in effect, and on each notice of a
// change among the accessories' power sources; they never overlap: requests
// during a read become one more read after it. A demo list, when set, is
// shown in place of live reads. State lives on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/system/batteries/accessory_battery_reader.h"
#include "kit/system/batteries/demand_keys.h"
#include "platform/desktop/system_notify.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class AccessoryBatteryMonitor : public std::enable_shared_from_this<AccessoryBatteryMonitor> {
  public:
    using Read = std::function<std::vector<AccessoryBattery>()>;

    static constexpr double backstopInterval = 60;
    static constexpr const char* queueLabel = "app.ostermere.kit.accessory-batteries";

    static AccessoryBatteryMonitor& shared();
    // `read` runs on the monitor's queue; it must not hold the monitor.
    static std::shared_ptr<AccessoryBatteryMonitor> make(
        Read read = [] { return AccessoryBatteryReader::read(); },
        PellucorActivity& activity = PellucorActivity::shared(),
        platform::SystemNotify& notify = platform::SystemNotify::shared());
    ~AccessoryBatteryMonitor();
    AccessoryBatteryMonitor(const AccessoryBatteryMonitor&) = delete;
    AccessoryBatteryMonitor& operator=(const AccessoryBatteryMonitor&) = delete;

    platform::Published<std::vector<AccessoryBattery>> devices;
    platform::Published<bool> hasRead{false};
    platform::Published<bool> isRunning{false};

    void setDemand(const std::string& key, bool wanted);
    const std::set<std::string>& demands() const { return demands_.keys(); }

    const std::optional<std::vector<AccessoryBattery>>& demo() const { return demo_; }
    void setDemo(std::optional<std::vector<AccessoryBattery>> demo);

    // Asks for a read.
    void refresh();

    std::int64_t generation() const { return generation_; }
    bool isReading() const { return reading_; }
    std::size_t notificationCount() const { return notifyTokens_.size(); }

  private:
    AccessoryBatteryMonitor(Read read, PellucorActivity& activity, platform::SystemNotify& notify);
    void start();
    void stop();
    void publish(std::int64_t generation, std::vector<AccessoryBattery> list);

    Read read_;
    PellucorActivity& activity_;
    platform::SystemNotify& notify_;
    std::optional<std::vector<AccessoryBattery>> demo_;
    std::unique_ptr<platform::SerialQueue> queue_;
    DemandKeys demands_;
    std::optional<platform::Timer> timer_;
    std::vector<platform::SystemNotify::Token> notifyTokens_;
    bool reading_ = false;
    bool readAgain_ = false;
    std::int64_t generation_ = 0;
};

}  // namespace pellucor::kit
