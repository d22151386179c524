#pragma once

// The system's side of the accessories' power-source notices: while it
// lives it follows the power sources' change notice and posts
// kAccessoryPowerSourceAttachNotification when an accessory's source
// appears and kAccessoryPowerSourceNotification when any accessory's source
// changes, appears or goes. Made and used on the main loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/power_sources.h"
#include "platform/desktop/system_notify.h"

namespace pellucor::platform {

class AccessoryPowerNotices {
  public:
    // None when the sources give no change notice. `beforePosting` runs on
    // each change ahead of the notices: the system updates what else it
    // shows of the accessories (their registry entries) before it tells.
    static std::unique_ptr<AccessoryPowerNotices> start(std::shared_ptr<PowerSources> sources,
                                                        SystemNotify& notify = SystemNotify::shared(),
                                                        std::function<void()> beforePosting = {});
    AccessoryPowerNotices(const AccessoryPowerNotices&) = delete;
    AccessoryPowerNotices& operator=(const AccessoryPowerNotices&) = delete;

  private:
    AccessoryPowerNotices(std::shared_ptr<PowerSources> sources, SystemNotify& notify,
                          std::function<void()> beforePosting);
    void check();

    std::shared_ptr<PowerSources> sources_;
    SystemNotify& notify_;
    std::function<void()> beforePosting_;
    std::vector<std::optional<PropertyValue>> last_;
    Subscription subscription_;
};

}  // namespace pellucor::platform
