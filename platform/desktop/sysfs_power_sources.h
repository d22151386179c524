#pragma once

// Power sources read from a folder laid out like the kernel's power-supply
// class (/sys/class/power_supply): one folder per supply with one value per
// file. A battery of the system's scope is the internal battery, a battery
// of a device's scope (a wireless mouse's, a keyboard's) an accessory, and
// the rest (mains, USB) the power adapters. The change notice polls the
// folder on the main loop.
//
// A value that is missing or not a number in range is left out, never read
// as 0: a battery whose charge cannot be read is reported as not present.

#include <string>

#include "platform/desktop/power_sources.h"

namespace pellucor::platform {

class SysfsPowerSources : public PowerSources {
  public:
    static constexpr const char* kDefaultRoot = "/sys/class/power_supply";
    static constexpr double kPollInterval = 2.0;

    explicit SysfsPowerSources(std::string root = kDefaultRoot) : root_(std::move(root)) {}

    std::optional<PowerSourcesSnapshot> copyInfo() const override;
    std::optional<PowerSourcesSnapshot> copyAccessories() const override;
    std::optional<PropertyValue> externalPowerAdapterDetails() const override;
    std::optional<Subscription> notifyOnChange(std::function<void()> changed) override;

    const std::string& root() const { return root_; }

  private:
    std::string root_;
};

}  // namespace pellucor::platform
