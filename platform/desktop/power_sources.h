#pragma once

// The Mac's power sources: the internal battery, the power adapter and the
// accessories' batteries, each described by a dictionary with the
// platform's keys. Readers take a snapshot when they want a value; the
// change notice tells them when to take another. The readers own the keys
// they read; this layer only promises what kinds of value come back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_value.h"
#include "platform/foundation/published.h"

namespace pellucor::platform {

inline constexpr const char* kPowerSourceACPower = "AC Power";
inline constexpr const char* kPowerSourceBatteryPower = "Battery Power";

// The notify(3) names the system posts when an accessory's power source
// changes or goes, and when one attaches.
inline constexpr const char* kAccessoryPowerSourceNotification = "com.apple.system.accpowersources.source";
inline constexpr const char* kAccessoryPowerSourceAttachNotification = "com.apple.system.accpowersources.attach";

// One moment's power sources.
struct PowerSourcesSnapshot {
    // What feeds the Mac ("AC Power" for external power); none when unknown.
    std::optional<std::string> providingType;
    // Each source's description in the platform's order; none for a source
    // that has none, and not necessarily a dictionary.
    std::vector<std::optional<PropertyValue>> descriptions;
};

class PowerSources {
  public:
    virtual ~PowerSources() = default;

    // Every source but the accessories'; none when the service answers
    // nothing.
    virtual std::optional<PowerSourcesSnapshot> copyInfo() const = 0;
    // The accessories' sources; none where the platform has no such list.
    virtual std::optional<PowerSourcesSnapshot> copyAccessories() const = 0;
    // The connected power adapter's details; none without one.
    virtual std::optional<PropertyValue> externalPowerAdapterDetails() const = 0;
    // Calls `changed` on the main loop after a change of any source, for as
    // long as the subscription lasts; none when no notice can be made.
    virtual std::optional<Subscription> notifyOnChange(std::function<void()> changed) = 0;

    // The process's power sources (the kernel's power-supply class); safe
    // from any thread.
    static std::shared_ptr<PowerSources> shared();
    // Puts other sources in place of the process's (tests, `--sysfs`); the
    // previous ones come back.
    static std::shared_ptr<PowerSources> exchangeShared(std::shared_ptr<PowerSources> sources);
};

// The user's Low Power Mode, a process-information flag. Setting it posts
// `kPowerStateDidChangeNotification` on the default centre when it changes.
struct LowPowerMode {
    LowPowerMode() = delete;
    static bool isEnabled();
    static void setEnabled(bool enabled);
};

inline constexpr const char* kPowerStateDidChangeNotification = "NSProcessInfoPowerStateDidChangeNotification";

}  // namespace pellucor::platform
