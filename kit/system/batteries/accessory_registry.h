#pragma once

// The Mac's wireless accessories as the device registry lists them: the
// device-management HID services (name, battery, address, serial number,
// transport) and the HID devices (name, address, battery, transport, primary
// usage), each cleaned of repeats and merged into one list sorted by
// identity. Keeps nothing between reads; blocking, for a reader's queue.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/device_registry.h"

namespace pellucor::kit {

struct RegistryAccessory {
    // The normalised Bluetooth address; else "serial:" and the serial
    // number; else "name:" and the lower-cased name.
    std::string id;
    std::string name;
    // False for the fallback names "Bluetooth Device" and "Accessory".
    bool isNamed;
    std::optional<std::string> address;
    // 0 to 100 when present; clamped when made.
    std::optional<std::int64_t> percent;
    bool isBluetooth;

    RegistryAccessory(std::string id, std::string name, bool isNamed, std::optional<std::string> address,
                      std::optional<std::int64_t> percent, bool isBluetooth);
    bool operator==(const RegistryAccessory&) const = default;
};

namespace AccessoryRegistry {

inline constexpr const char* serviceClass = "AppleDeviceManagementHIDEventService";
inline constexpr const char* deviceClass = "IOHIDDevice";

const std::vector<std::string>& serviceKeys();
const std::vector<std::string>& deviceKeys();

std::vector<RegistryAccessory> read(const platform::DeviceRegistry& registry = platform::DeviceRegistry::shared());

// The entry's values of `keys`; with `fillProduct`, a missing or blank
// product is taken from the nearest of two parents that has one.
platform::PropertyDictionary properties(const platform::DeviceRegistry& registry,
                                        platform::DeviceRegistry::EntryID entry, const std::vector<std::string>& keys,
                                        bool fillProduct);
std::optional<std::string> parentProduct(const platform::DeviceRegistry& registry,
                                         platform::DeviceRegistry::EntryID entry);

// The management service's rule and the HID device's.
std::optional<RegistryAccessory> accessory(const platform::PropertyDictionary& properties);
std::optional<RegistryAccessory> device(const platform::PropertyDictionary& properties);

// Keeps the first of each identity, which takes a later one's name when it
// has none and its percent when it has none.
std::vector<RegistryAccessory> combine(const std::vector<RegistryAccessory>& accessories);
// The HID devices that are not already in `list` (by address or name).
std::vector<RegistryAccessory> adding(const std::vector<RegistryAccessory>& devices,
                                      std::vector<RegistryAccessory> list);

}  // namespace AccessoryRegistry

}  // namespace pellucor::kit
