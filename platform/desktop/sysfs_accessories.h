#pragma once

// The Linux stand-in for the registry's connected accessories: each battery
// of a device's scope in a power-supply folder (/sys/class/power_supply)
// whose device sits below a Bluetooth or HID parent (a keyboard's
// "hid-ADDRESS-battery", a receiver's mouse) is a connected accessory, added
// to a device registry as a device-management HID event service with its
// name, address, serial number, transport and battery. The kernel lists such
// a battery only while its device is connected; `refresh` follows it.

#include <filesystem>
#include <vector>

#include "platform/desktop/device_registry.h"

namespace pellucor::platform {

class SysfsAccessories {
  public:
    static constexpr const char* serviceClass = "AppleDeviceManagementHIDEventService";

    // The folder's accessories, added to the registry at once.
    SysfsAccessories(DeviceRegistry& registry, std::filesystem::path folder);
    // Their entries leave the registry with them.
    ~SysfsAccessories();
    SysfsAccessories(const SysfsAccessories&) = delete;
    SysfsAccessories& operator=(const SysfsAccessories&) = delete;

    // Reads the folder again: an accessory that went leaves the registry,
    // one that came or changed is added; the rest stay as they are.
    void refresh();
    const std::vector<DeviceRegistry::EntryID>& entries() const { return entries_; }

  private:
    DeviceRegistry& registry_;
    std::filesystem::path folder_;
    std::vector<DeviceRegistry::EntryID> entries_;
    std::vector<PropertyDictionary> shown_;
};

}  // namespace pellucor::platform
