/*
 * Keeps a table of audio devices and a list of listeners under one mutex. Adding, removing and
 * clearing change the table under the lock, release it and then call `devicesChanged`, which
 * copies the listeners and calls them from a serial queue. The release has to come first, because
 * `devicesChanged` takes the same non-recursive mutex and would otherwise deadlock.
 */
#include "platform/desktop/audio_hardware.h"

#include <algorithm>

namespace pellucor::platform {

AudioHardware& AudioHardware::shared() {
    static auto* hardware = new AudioHardware;  // never destroyed: listeners may run during exit
    return *hardware;
}

AudioHardware::AudioHardware() : notifications_(std::make_unique<SerialQueue>("app.ostermere.audio.hardware")) {}

AudioHardware::~AudioHardware() = default;

AudioHardware::DeviceID AudioHardware::add(std::uint32_t transport, std::string name, std::string uid) {
    DeviceID id;
    {
        std::lock_guard lock(mutex_);
        // Numbers count up from 100 and are not taken back on removal or clearing, so an old
        // number does not come to mean a newer device.
        id = next_++;
        devices_.emplace(id, Device{transport, std::move(name), std::move(uid)});
    }
    devicesChanged();
    return id;
}

void AudioHardware::remove(DeviceID device) {
    {
        std::lock_guard lock(mutex_);
        // An unknown device changes nothing, so listeners are not told.
        if (!devices_.erase(device)) return;
    }
    devicesChanged();
}

void AudioHardware::clear() {
    {
        std::lock_guard lock(mutex_);
        // Unlike `remove`, this tells the listeners even when the table was already empty.
        devices_.clear();
    }
    devicesChanged();
}

void AudioHardware::setFailing(bool failing) {
    std::lock_guard lock(mutex_);
    // The table is left as it is and nobody is told, so the same devices can be read again once
    // failing is turned off.
    failing_ = failing;
}

std::optional<std::vector<AudioHardware::DeviceID>> AudioHardware::devices() const {
    std::lock_guard lock(mutex_);
    if (failing_) return std::nullopt;
    std::vector<DeviceID> ids;
    for (const auto& entry : devices_)
        ids.push_back(entry.first);
    return ids;
}

std::optional<std::uint32_t> AudioHardware::transportType(DeviceID device) const {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(device);
    if (failing_ || found == devices_.end()) return std::nullopt;
    return found->second.transport;
}

std::optional<std::string> AudioHardware::name(DeviceID device) const {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(device);
    if (failing_ || found == devices_.end()) return std::nullopt;
    return found->second.name;
}

std::optional<std::string> AudioHardware::uid(DeviceID device) const {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(device);
    if (failing_ || found == devices_.end()) return std::nullopt;
    return found->second.uid;
}

bool AudioHardware::addDevicesListener(Listener listener, void* clientData) {
    std::lock_guard lock(mutex_);
    // A listener is identified by function and client data together, so one function may be
    // registered twice with different data.
    auto entry = std::pair{listener, clientData};
    if (failing_) return false;
    if (std::ranges::find(listeners_, entry) != listeners_.end()) return false;
    listeners_.push_back(entry);
    return true;
}

bool AudioHardware::removeDevicesListener(Listener listener, void* clientData) {
    std::lock_guard lock(mutex_);
    return std::erase(listeners_, std::pair{listener, clientData}) > 0;
}

void AudioHardware::devicesChanged() {
    std::vector<std::pair<Listener, void*>> listeners;
    {
        std::lock_guard lock(mutex_);
        // The copy fixes who is told at the time of the change, and leaves listeners free to
        // register, remove or read devices without meeting a held lock.
        listeners = listeners_;
    }
    if (listeners.empty()) return;
    // Called outside the lock, on the audio thread, like the real service.
    notifications_->async([listeners] {
        for (auto [listener, clientData] : listeners)
            listener(clientData);
    });
}

}  // namespace pellucor::platform
