#pragma once

// The simulated Mac's audio devices, as far as the device readers need
// them: each device's identifier, transport, name and unique identifier,
// and listeners told of changes to the device list. Listeners are called on
// the audio system's own thread, never the caller's; a listener removed
// while a call is already on its way may still be called once. Safe from
// any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/serial_queue.h"

namespace pellucor::platform {

constexpr std::uint32_t fourCharacterCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

class AudioHardware {
  public:
    using DeviceID = std::uint32_t;
    using Listener = void (*)(void* clientData);

    static constexpr std::uint32_t transportBluetooth = fourCharacterCode("blue");
    static constexpr std::uint32_t transportBluetoothLE = fourCharacterCode("blea");
    static constexpr std::uint32_t transportBuiltIn = fourCharacterCode("bltn");
    static constexpr std::uint32_t transportUSB = fourCharacterCode("usb ");

    static AudioHardware& shared();

    AudioHardware();
    ~AudioHardware();
    AudioHardware(const AudioHardware&) = delete;
    AudioHardware& operator=(const AudioHardware&) = delete;

    DeviceID add(std::uint32_t transport, std::string name, std::string uid);
    void remove(DeviceID device);
    void clear();
    // Makes every property read and listener registration fail, as an audio
    // system that does not answer.
    void setFailing(bool failing);

    // None when a read fails.
    std::optional<std::vector<DeviceID>> devices() const;
    std::optional<std::uint32_t> transportType(DeviceID device) const;
    std::optional<std::string> name(DeviceID device) const;
    std::optional<std::string> uid(DeviceID device) const;

    // The device list's listeners; adding one twice or removing one that is
    // not there fails.
    bool addDevicesListener(Listener listener, void* clientData);
    bool removeDevicesListener(Listener listener, void* clientData);

  private:
    struct Device {
        std::uint32_t transport;
        std::string name;
        std::string uid;
    };
    void devicesChanged();

    mutable std::mutex mutex_;
    std::map<DeviceID, Device> devices_;
    std::vector<std::pair<Listener, void*>> listeners_;
    DeviceID next_ = 100;
    bool failing_ = false;
    std::unique_ptr<SerialQueue> notifications_;
};

}  // namespace pellucor::platform
