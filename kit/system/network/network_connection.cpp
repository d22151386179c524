/*
 * Turns a network path into a connection value, and runs one path monitor while at least one key
 * wants it and no demo is set. An update is converted in the monitor's handler, then hops to the
 * main loop, where it is published only if its generation is still current. The monitor's state
 * has no lock, so setWanted and setDemo belong on the main thread with those updates. The rest
 * words connections and transfer rates for display.
 */
#include "kit/system/network/network_connection.h"

#include <algorithm>
#include <cmath>

#include "kit/system/stats/disk_activity.h"
#include "platform/calendar/date_formats.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {
namespace {

using Medium = NetworkConnection::Medium;
using InterfaceType = platform::NetworkPath::InterfaceType;

// The order is the preference: chooseMedium returns the first match, so Wi-Fi wins over Ethernet
// when a path uses both.
constexpr std::pair<Medium, InterfaceType> knownMedia[] = {
    {Medium::wifi, InterfaceType::wifi},
    {Medium::wired, InterfaceType::wiredEthernet},
    {Medium::cellular, InterfaceType::cellular},
};

}  // namespace

const NetworkConnection NetworkConnection::offline{false, Medium::none, false, false};

std::string_view rawValue(Medium medium) {
    switch (medium) {
        case Medium::wifi:
            return "wifi";
        case Medium::wired:
            return "wired";
        case Medium::cellular:
            return "cellular";
        case Medium::other:
            return "other";
        case Medium::none:
            break;
    }
    return "none";
}

// A medium in use beats one that is merely available. A path that uses only an unlisted type while
// Wi-Fi is available comes out as wifi in the second loop; with no listed type in either place the
// answer is other, not none.
Medium NetworkConnection::chooseMedium(const std::function<bool(Medium)>& uses, const std::vector<Medium>& available) {
    for (const auto& [medium, type] : knownMedia)
        if (uses(medium)) return medium;
    for (const auto& [medium, type] : knownMedia)
        if (std::ranges::find(available, medium) != available.end()) return medium;
    return Medium::other;
}

NetworkConnection NetworkConnection::from(const platform::NetworkPath& path) {
    if (path.status != platform::NetworkPath::Status::satisfied) return offline;
    std::vector<Medium> available;
    for (const auto type : path.available)
        for (const auto& [medium, known] : knownMedia)
            if (known == type) available.push_back(medium);
    const auto uses = [&](Medium medium) {
        for (const auto& [known, type] : knownMedia)
            if (known == medium) return path.uses(type);
        return false;
    };
    return {true, NetworkConnection::chooseMedium(uses, available), path.isExpensive, path.isConstrained};
}

std::string NetworkConnection::title() const {
    if (!isOnline) return "Offline";
    if (isHotspot()) return "Personal Hotspot";
    switch (medium) {
        case Medium::wifi:
            return "Wi-Fi";
        case Medium::wired:
            return "Ethernet";
        case Medium::cellular:
            return "Cellular";
        default:
            return "Online";
    }
}

std::string NetworkConnection::symbol() const {
    if (!isOnline) return "wifi.slash";
    if (isHotspot()) return "personalhotspot";
    switch (medium) {
        case Medium::wifi:
            return "wifi";
        case Medium::wired:
            return "cable.connector.horizontal";
        case Medium::cellular:
            return "antenna.radiowaves.left.and.right";
        default:
            return "network";
    }
}

std::shared_ptr<NetworkConnectionMonitor> NetworkConnectionMonitor::shared() {
    static const auto instance = make([] { return std::make_unique<platform::NetworkPathMonitor>(); });
    return instance;
}

std::shared_ptr<NetworkConnectionMonitor> NetworkConnectionMonitor::make(MakePathMonitor makePathMonitor) {
    // The constructor is private, so make_shared cannot reach it; shared ownership is required
    // because start calls weak_from_this.
    return std::shared_ptr<NetworkConnectionMonitor>(new NetworkConnectionMonitor(std::move(makePathMonitor)));
}

NetworkConnectionMonitor::NetworkConnectionMonitor(MakePathMonitor makePathMonitor)
    : makePathMonitor_(std::move(makePathMonitor)), queue_("app.ostermere.network.path") {}

NetworkConnectionMonitor::~NetworkConnectionMonitor() {
    if (monitor_) monitor_->cancel();
}

// Keys form a set: asking twice with one key still needs one release, and callers sharing a key
// would cancel each other's wish.
void NetworkConnectionMonitor::setWanted(bool wanted, const std::string& key) {
    if (wanted)
        wanted_.insert(key);
    else
        wanted_.erase(key);
    reconcile();
}

void NetworkConnectionMonitor::reconcile() {
    if (!wanted_.empty() && !demo_) {
        if (!monitor_) start();
    } else if (monitor_) {
        stop();
    }
}

void NetworkConnectionMonitor::start() {
    const auto generation = ++generation_;
    monitor_ = makePathMonitor_();
    std::weak_ptr<NetworkConnectionMonitor> weak = weak_from_this();
    monitor_->setUpdateHandler([weak, generation](const platform::NetworkPath& path) {
        const auto connection = NetworkConnection::from(path);
        platform::RunLoop::main().async([weak, generation, connection] {
            const auto monitor = weak.lock();
            // A stop or restart raises generation_, so an update queued by an earlier monitor no
            // longer matches: one tagged 1 is dropped once stop has made it 2.
            if (!monitor || monitor->generation_ != generation) return;
            monitor->publish(connection);
        });
    });
    monitor_->start(queue_);
}

void NetworkConnectionMonitor::stop() {
    ++generation_;
    monitor_->cancel();
    monitor_.reset();
}

void NetworkConnectionMonitor::publish(std::optional<NetworkConnection> value) {
    // Equal values are skipped so that subscribers are not told of a path update that changes
    // nothing here.
    if (connection_.value() != value) connection_.set(value);
}

void NetworkConnectionMonitor::setDemo(std::optional<NetworkConnection> demo) {
    const bool had = demo_.has_value();
    demo_ = demo;
    if (demo_) {
        // Stopping raises the generation, so a live update still in the queue cannot overwrite the
        // demo.
        if (monitor_) stop();
        publish(demo_);
        return;
    }
    if (!had) return;
    // The demo value must not pass for a live one, so the value is empty until a restarted monitor
    // reports; if no key wants one, it stays empty.
    connection_.set(std::nullopt);
    reconcile();
}

std::pair<std::string, std::string> NetworkSpeedText::parts(double bytesPerSecond, const std::string& locale) {
    double value = std::isfinite(bytesPerSecond) && bytesPerSecond > 0 ? bytesPerSecond / 1000 : 0;
    std::string unit = "KB/s";
    // The switch comes at 999.5, not 1000, because a value this large is shown without decimals
    // and would round to 1000: 999,600 bytes a second becomes 0.9996 MB/s and reads 1.0.
    if (value >= 999.5) {
        value /= 1000;
        unit = "MB/s";
        if (value >= 999.5) {
            value /= 1000;
            unit = "GB/s";
        }
    }
    // Below 0.05 one decimal would read 0.0; 40 bytes a second is 0.04 and gives a plain 0.
    if (value < 0.05) return {"0", unit};
    // From 99.95 one decimal would round to 100.0, so the decimals go: 123,456 bytes a second
    // reads 123.
    const int digits = value < 99.95 ? 1 : 0;
    return {platform::DateFormats::decimal(value, digits, digits, locale), unit};
}

std::string NetworkSpeedText::string(double bytesPerSecond, const std::string& locale) {
    auto [number, unit] = parts(bytesPerSecond, locale);
    return number + " " + unit;
}

double NetworkGraphScale::ceiling(const std::vector<std::vector<std::optional<double>>>& series) {
    return rateScaleCeiling(series, floor);
}

}  // namespace pellucor::kit
