#pragma once

// Publishes the Mac's battery status while at least one view wants it. It
// does not poll: while running it hears the power sources' change notice and
// Low Power Mode changes and reads the status again on each. A demo status,
// when set, is shown in place of the live one. Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/system/batteries/demand_keys.h"
#include "kit/system/batteries/mac_battery_status.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"

namespace pellucor::kit {

class MacBatteryMonitor {
  public:
    static MacBatteryMonitor& shared();

    explicit MacBatteryMonitor(std::shared_ptr<platform::PowerSources> sources = platform::PowerSources::shared());
    // Stops first, so no notice reaches a monitor that is gone.
    ~MacBatteryMonitor();
    MacBatteryMonitor(const MacBatteryMonitor&) = delete;
    MacBatteryMonitor& operator=(const MacBatteryMonitor&) = delete;

    platform::Published<MacBatteryStatus> status;
    platform::Published<bool> isRunning{false};

    // Runs while any key is wanted; the keys form a set.
    void setDemand(const std::string& key, bool wanted);
    const std::set<std::string>& demands() const { return demands_.keys(); }

    const std::optional<MacBatteryStatus>& demo() const { return demo_; }
    // Every assignment refreshes, also of the same value.
    void setDemo(std::optional<MacBatteryStatus> demo);

    // Publishes the demo or the live status when it differs from the shown one.
    void refresh();

    bool hasChangeSource() const { return changeSource_.has_value(); }

  private:
    void start();
    void stop();

    std::shared_ptr<platform::PowerSources> sources_;
    std::optional<MacBatteryStatus> demo_;
    DemandKeys demands_;
    std::optional<platform::Subscription> changeSource_;
    std::optional<platform::NotificationCenter::Token> powerStateObserver_;
};

}  // namespace pellucor::kit
