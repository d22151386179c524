#pragma once

// One read of the connected devices from three sources, merged into one
// device per accessory, sorted by name: the accessories' power sources (one
// reading per battery), the Bluetooth audio devices and the device
// registry's accessories. A Bluetooth battery reading never makes a device
// of its own; it only brings levels to a route or peripheral of its name.
// Stateless and blocking; run off the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/system/batteries/bluetooth_address.h"
#include "kit/system/devices/connected_device.h"
#include "platform/desktop/audio_hardware.h"
#include "platform/desktop/device_registry.h"
#include "platform/desktop/power_sources.h"

namespace pellucor::kit::ConnectedDeviceSources {

struct BatteryReading {
    // Trimmed of spaces and tabs; never empty.
    std::string name;
    ConnectedDevice::Part part;
    ConnectedDevice::Level level;
    std::optional<std::string> category;
    // Only for Apple's accessories.
    std::optional<std::int64_t> appleProductID;
    // Over Bluetooth, or the source does not say.
    bool isBluetooth;
    bool operator==(const BatteryReading&) const = default;
};

struct AudioRoute {
    std::string name;
    std::optional<std::string> address;
    bool operator==(const AudioRoute&) const = default;
};

struct Peripheral {
    std::string id;
    std::string name;
    std::optional<std::int64_t> percent;
    bool operator==(const Peripheral&) const = default;
};

std::optional<BatteryReading> batteryReading(const platform::PropertyDictionary& description);
std::vector<BatteryReading> batteryReadings(const platform::PowerSources& sources);
std::vector<AudioRoute> audioRoutes(const platform::AudioHardware& audio);
std::vector<Peripheral> peripherals(const platform::DeviceRegistry& registry);
std::vector<ConnectedDevice> merge(const std::vector<AudioRoute>& routes, const std::vector<Peripheral>& peripherals,
                                   const std::vector<BatteryReading>& batteries);

}  // namespace pellucor::kit::ConnectedDeviceSources
