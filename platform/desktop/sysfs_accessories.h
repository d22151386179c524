#pragma once

// The Linux stand-in for the registry's connected accessories: each battery
// of a device's scope in a power-supply folder (/sys/class/power_supply)
// whose device sits below a Bluetooth or HID parent (a keyboard's
// "hid-ADDRESS-battery", a receiver's mouse) is a connected accessory, added
// to a device registry as a device-management HID event service with its
// name, address, serial number, transport and battery. The kernel lists such
// a battery only while its device is connected.

#include <filesystem>
#include <vector>

#include "platform/desktop/device_registry.h"

namespace pellucor::platform {

struct SysfsAccessories {
    SysfsAccessories() = delete;

    static constexpr const char* serviceClass = "AppleDeviceManagementHIDEventService";

    // Adds the folder's accessories; gives their entries.
    static std::vector<DeviceRegistry::EntryID> add(DeviceRegistry& registry, const std::filesystem::path& folder);
};

}  // namespace pellucor::platform
