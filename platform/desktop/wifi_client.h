#pragma once

// The simulated Mac's Wi-Fi client, as far as a signal reader asks it: the
// default interface, if any, with its power, signal, noise, rate, channel
// (band and width codes) and PHY mode in the platform's numbering. On Linux
// it is the kernel's: an interface /sys/class/net/NAME/wireless marks,
// signal and noise from /proc/net/wireless, and the channel, rate and
// standard from nl80211 where it answers (within half a second); a down or
// rfkill-blocked interface is off, one not in the signal table not
// associated. Tests set an interface of their own.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pellucor::platform {

struct WiFiChannel {
    // 1: 2.4 GHz, 2: 5 GHz, 3: 6 GHz; 0: none.
    std::int64_t band = 0;
    // 1: 20 MHz, 2: 40, 3: 80, 4: 160; 0: unknown.
    std::int64_t width = 0;
    bool operator==(const WiFiChannel&) const = default;
};

struct WiFiInterfaceState {
    bool powerOn = true;
    std::int64_t rssi = 0;
    std::int64_t noise = 0;
    double transmitRate = 0;
    // None while not associated.
    std::optional<WiFiChannel> channel;
    // 1 a, 2 b, 3 g, 4 n, 5 ac, 6 ax, 7 be; 0: none.
    std::int64_t phyMode = 0;
    bool operator==(const WiFiInterfaceState&) const = default;
};

struct WiFiClient {
    WiFiClient() = delete;
    static std::optional<WiFiInterfaceState> interface();
    // From then on, this in place of the kernel's.
    static void setInterface(std::optional<WiFiInterfaceState> state);
    // The kernel's interface as the files below `root` show it (nl80211
    // asked only for the machine's own root).
    static std::optional<WiFiInterfaceState> kernelInterface(const std::filesystem::path& root);
};

}  // namespace pellucor::platform
