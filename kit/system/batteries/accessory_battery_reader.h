#pragma once

// Reads the batteries of the Mac's accessories from three sources and merges
// them into one list, sorted by name: the accessories' power sources (one
// per battery-bearing piece), the device registry's accessories that report
// a battery, and the Bluetooth audio devices connected now. A Bluetooth
// power source counts only while an accessory of its name is connected.
// Blocking and stateless; run off the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/system/batteries/accessory_battery.h"
#include "platform/desktop/audio_hardware.h"
#include "platform/desktop/device_registry.h"
#include "platform/desktop/power_sources.h"

namespace pellucor::kit {

struct AccessoryBatteryReader {
    // One accessory power source.
    struct ListReading {
        enum class Part { single, left, right, chargingCase };

        std::string name;
        Part part;
        std::int64_t percent;
        bool isCharging;
        std::optional<std::string> category;
        bool isBluetooth;

        // None when the description is not an accessory's that can be read.
        static std::optional<ListReading> from(const platform::PropertyValue& description);
        bool operator==(const ListReading&) const = default;
    };

    // A registry accessory that reports a battery.
    struct RegistryReading {
        std::string name;
        std::optional<std::string> address;
        std::int64_t percent;
        bool operator==(const RegistryReading&) const = default;
    };

    struct Sources {
        std::shared_ptr<platform::PowerSources> powerSources;
        const platform::DeviceRegistry* registry;
        const platform::AudioHardware* audio;
    };
    // The process's power sources, device registry and audio devices.
    static Sources systemSources();

    // The notices of a change among the accessories' power sources.
    static const std::vector<std::string>& changeNotifications();

    static std::vector<AccessoryBattery> read(const Sources& sources = systemSources());
    static std::vector<ListReading> listReadings(const platform::PowerSources& sources);
    static std::vector<RegistryReading> registryReadings(const platform::DeviceRegistry& registry);
    static std::set<std::string> bluetoothAudioNames(const platform::AudioHardware& audio);
    static std::vector<AccessoryBattery> merge(const std::vector<ListReading>& list,
                                               const std::vector<RegistryReading>& registry,
                                               const std::set<std::string>& audioNames);
};

}  // namespace pellucor::kit
