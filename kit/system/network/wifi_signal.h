#pragma once

// The Wi-Fi link in one reading: whether there is an interface, whether it
// is on and associated, and then its signal, noise, rate, band, channel width
// and standard; with the grades and texts a view shows (bars, a quality
// word, dBm, dB, Mbps or Gbps). No state: callers read when they refresh.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/wifi_client.h"

namespace pellucor::kit {

enum class WiFiBand { ghz2, ghz5, ghz6 };
std::string_view title(WiFiBand band);
// The platform's band code (1, 2, 3), or none.
std::optional<WiFiBand> wifiBand(std::int64_t channelBand);

struct WiFiSignalReading {
    enum class State { connected, notConnected, off, none };

    State state = State::none;
    std::optional<std::int64_t> rssi;
    std::optional<std::int64_t> noise;
    std::optional<double> transmitRate;
    std::optional<WiFiBand> band;
    std::optional<std::int64_t> channelWidth;
    std::optional<std::string> standard;
    bool operator==(const WiFiSignalReading&) const = default;
};
std::string_view rawValue(WiFiSignalReading::State state);

namespace WiFiSignalProbe {
WiFiSignalReading read();
WiFiSignalReading read(const std::optional<platform::WiFiInterfaceState>& interface);
}  // namespace WiFiSignalProbe

namespace WiFiSignalText {
std::optional<std::int64_t> channelWidth(std::int64_t raw);
std::optional<std::string> standard(std::int64_t phyMode, std::optional<WiFiBand> band);
int bars(std::int64_t rssi);
std::string quality(std::int64_t rssi);
bool isWeak(std::int64_t rssi);
std::string dBm(std::int64_t rssi, const std::string& locale);
std::string signalToNoise(std::int64_t rssi, std::int64_t noise, const std::string& locale);
std::string linkSpeed(double megabitsPerSecond, const std::string& locale);
}  // namespace WiFiSignalText

}  // namespace pellucor::kit
