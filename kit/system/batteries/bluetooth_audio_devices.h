#pragma once

// The audio devices connected over Bluetooth (classic or LE) that have a
// name, in the audio system's order; a failed read leaves a device out.

#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/audio_hardware.h"

namespace pellucor::kit {

inline std::vector<std::pair<platform::AudioHardware::DeviceID, std::string>> bluetoothAudioDevices(
    const platform::AudioHardware& audio) {
    std::vector<std::pair<platform::AudioHardware::DeviceID, std::string>> found;
    for (auto device : audio.devices().value_or(std::vector<platform::AudioHardware::DeviceID>{})) {
        auto transport = audio.transportType(device);
        if (transport != platform::AudioHardware::transportBluetooth &&
            transport != platform::AudioHardware::transportBluetoothLE)
            continue;
        auto name = audio.name(device);
        if (name && !name->empty()) found.emplace_back(device, std::move(*name));
    }
    return found;
}

}  // namespace pellucor::kit
