#pragma once

// Publishes the connected devices while at least one view wants them. While
// watching it hears the audio system's device list, the device registry's
// accessories arriving and leaving, the accessories' power source notices,
// the kit's wake and a pause-aware 300 s timer; each asks for
// a read a quarter of a second later, so a burst gives one read. Reads run
// on a serial queue of their own; a device that newly appears gets a second
// read two seconds on, since its levels often come late. A demo list stops
// watching and is shown instead. State lives on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/system/batteries/demand_keys.h"
#include "kit/system/devices/audio_property_watch.h"
#include "kit/system/devices/connected_device.h"
#include "platform/desktop/device_registry.h"
#include "platform/desktop/power_sources.h"
#include "platform/desktop/system_notify.h"
#include "platform/foundation/published.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class ConnectedDevicesMonitor : public std::enable_shared_from_this<ConnectedDevicesMonitor> {
  public:
    using Read = std::function<std::vector<ConnectedDevice>()>;

    static constexpr double settleDelay = 0.25;
    static constexpr double newcomerFollowUp = 2.0;
    static constexpr double safetyInterval = 300;
    static constexpr const char* queueLabel = "app.ostermere.devices";

    static ConnectedDevicesMonitor& shared();
    // The system's sources: audio routes, registry peripherals and the
    // accessories' power sources (the process's, unless others are given).
    static Read systemRead(std::shared_ptr<platform::PowerSources> powerSources = nullptr);
    // `read` runs on the monitor's queue; it must not hold the monitor.
    static std::shared_ptr<ConnectedDevicesMonitor> make(
        Read read = systemRead(), platform::AudioHardware& audio = platform::AudioHardware::shared(),
        PellucorActivity& activity = PellucorActivity::shared(),
        platform::SystemNotify& notify = platform::SystemNotify::shared(),
        platform::DeviceRegistry& registry = platform::DeviceRegistry::shared());
    ~ConnectedDevicesMonitor();
    ConnectedDevicesMonitor(const ConnectedDevicesMonitor&) = delete;
    ConnectedDevicesMonitor& operator=(const ConnectedDevicesMonitor&) = delete;

    platform::Published<std::vector<ConnectedDevice>> devices;
    platform::Published<bool> hasRead{false};

    void setWanted(bool wanted, const std::string& key);
    const std::optional<std::vector<ConnectedDevice>>& demo() const { return demo_; }
    void setDemo(std::optional<std::vector<ConnectedDevice>> demo);
    bool isRunning() const { return isWatching_; }

    // Asks for a read `delay` seconds from now unless one is due sooner.
    void scheduleRead(double delay);

  private:
    ConnectedDevicesMonitor(Read read, platform::AudioHardware& audio, PellucorActivity& activity,
                            platform::SystemNotify& notify, platform::DeviceRegistry& registry);
    void applyWanted();
    void startWatching();
    void watchPeripherals();
    void stopWatching();
    void readNow();
    void publish(std::vector<ConnectedDevice> list);

    Read read_;
    platform::AudioHardware& audio_;
    PellucorActivity& activity_;
    platform::SystemNotify& notify_;
    platform::DeviceRegistry& registry_;
    std::optional<std::vector<ConnectedDevice>> demo_;
    DemandKeys wanted_;
    bool isWatching_ = false;
    std::unique_ptr<platform::SerialQueue> queue_;
    std::unique_ptr<AudioPropertyWatch> audioWatch_;
    std::optional<platform::DeviceRegistry::PortID> peripheralPort_;
    std::vector<platform::DeviceRegistry::IteratorID> peripheralIterators_;
    std::vector<platform::SystemNotify::Token> notifyTokens_;
    std::optional<platform::Timer> safetyTimer_;
    std::optional<platform::WorkItem> readWork_;
    std::optional<double> readDue_;
    std::int64_t generation_ = 0;
};

}  // namespace pellucor::kit
