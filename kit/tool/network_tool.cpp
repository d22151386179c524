// `pellucor network [--wifi-root DIR]`: whether this machine is online and
// over what, from its network path, and the Wi-Fi link (the kernel's, or one
// read below another root); with --watch, each change of the path.

#include <filesystem>

#include "kit/system/network/network_connection.h"
#include "kit/system/network/wifi_signal.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/desktop/wifi_client.h"

namespace pellucor::kit {

namespace {

// The three states without a link return first, since the strength is read below without a test: a
// reading in any other state must carry `rssi`. The remaining details are optional, and each is
// added only when it was read, so the line grows with what is known.
std::string wifiText(const WiFiSignalReading& wifi) {
    using State = WiFiSignalReading::State;
    if (wifi.state == State::none) return "no Wi-Fi interface";
    if (wifi.state == State::off) return "off";
    if (wifi.state == State::notConnected) return "not connected";
    const auto rssi = *wifi.rssi;
    std::string text = WiFiSignalText::dBm(rssi, "") + " (" + WiFiSignalText::quality(rssi) + ", " +
                       std::to_string(WiFiSignalText::bars(rssi)) + " bars)";
    if (wifi.noise) text += ", " + WiFiSignalText::signalToNoise(rssi, *wifi.noise, "");
    if (wifi.transmitRate) text += ", " + WiFiSignalText::linkSpeed(*wifi.transmitRate, "");
    if (wifi.band) text += ", " + std::string(title(*wifi.band));
    if (wifi.channelWidth) text += ", " + std::to_string(*wifi.channelWidth) + " MHz";
    if (wifi.standard) text += ", " + *wifi.standard;
    return text;
}

void print(ToolSession& session, const NetworkConnection& connection, const WiFiSignalReading& wifi) {
    std::string line = connection.title();
    // A hotspot's line leaves out the word "expensive"; the JSON still reports `isExpensive` as it
    // is.
    if (connection.isExpensive && !connection.isHotspot()) line += ", expensive";
    if (connection.isConstrained) line += ", low data";
    nlohmann::json json{{"isOnline", connection.isOnline},       {"medium", rawValue(connection.medium)},
                        {"isExpensive", connection.isExpensive}, {"isConstrained", connection.isConstrained},
                        {"title", connection.title()},           {"symbol", connection.symbol()},
                        {"wifi", rawValue(wifi.state)}};
    // With no strength read the key is absent, not null, so a reader of the JSON has to test for
    // it.
    if (wifi.rssi) json["rssi"] = *wifi.rssi;
    session.print(json, line + "\nWi-Fi: " + wifiText(wifi) + "\n");
}

}  // namespace

// Waits for the shared monitor's first value, prints it, and with --watch prints again for each
// later one. Arguments and the folder are checked before the monitor is asked for anything.
int networkCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    // --wifi-root reads the Wi-Fi link from another machine's /sys and /proc.
    const std::optional<std::string> wifiRoot = session.options.value("wifi-root");
    if (!arguments.empty()) return session.fail("usage: pellucor network [--wifi-root DIR]", exitUsage);
    std::error_code error;
    // The form taking an error code returns false for a folder that is missing or cannot be
    // examined, where the other form could throw.
    if (wifiRoot && !std::filesystem::is_directory(*wifiRoot, error))
        return session.fail("no folder at " + outsideField(*wifiRoot) + " to read Wi-Fi from", exitFailure);
    // Reads the link anew at each call, so every printed path goes with the Wi-Fi as it is at that
    // moment and not as it was at the start.
    const auto wifi = [&] {
        return wifiRoot ? WiFiSignalProbe::read(platform::WiFiClient::kernelInterface(*wifiRoot))
                        : WiFiSignalProbe::read();
    };
    const auto monitor = NetworkConnectionMonitor::shared();
    monitor->setWanted(true, "pellucor");
    // The monitor has no value until its first report. Once this wait succeeds, the double
    // dereference below has a connection to reach: the first star gives the optional, the second
    // its value.
    if (!session.runUntil([&] { return monitor->connection()->has_value(); }, 10))
        return session.fail("the network path could not be read", exitFailure);
    print(session, **monitor->connection(), wifi());
    if (!session.options.watch) return 0;
    bool first = true;
    auto subscription = monitor->connection().subscribe([&](const std::optional<NetworkConnection>& connection) {
        // The first delivery is the value printed above, so it is dropped. The exchange stands
        // before the test of `connection`, so the flag is cleared even when that delivery is
        // empty; an empty value later on prints nothing.
        if (!std::exchange(first, false) && connection) print(session, *connection, wifi());
    });
    session.watch();
    // Takes back the request made above under the same name, once watching has ended.
    monitor->setWanted(false, "pellucor");
    return 0;
}

}  // namespace pellucor::kit
