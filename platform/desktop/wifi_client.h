#pragma once

// The simulated Mac's Wi-Fi client, as far as a signal reader asks it: the
// default interface, if any, with its power, signal, noise, rate, channel
// (band and width codes) and PHY mode in the platform's numbering. Linux
// gives no such summary of a link, so the machine starts with no Wi-Fi
// interface; tests and scripts set one.

#include <cstdint>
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
    static void setInterface(std::optional<WiFiInterfaceState> state);
};

}  // namespace pellucor::platform
