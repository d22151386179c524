/*
 * Brings the first demand, a demo and the system's notices together in one refresh(), which
 * compares before it publishes. Demands drive start() and stop(), and isRunning makes a repeat of
 * either do nothing.
 */
#include "kit/system/batteries/mac_battery_monitor.h"

namespace pellucor::kit {

MacBatteryMonitor& MacBatteryMonitor::shared() {
    static auto* monitor = new MacBatteryMonitor;  // never released
    return *monitor;
}

// status is declared before sources_, so it reads through the pointer before that is moved from;
// the declarations must keep this order.
MacBatteryMonitor::MacBatteryMonitor(std::shared_ptr<platform::PowerSources> sources)
    : status(MacBatteryStatus::current(*sources, platform::LowPowerMode::isEnabled())), sources_(std::move(sources)) {}

MacBatteryMonitor::~MacBatteryMonitor() { stop(); }

void MacBatteryMonitor::setDemand(const std::string& key, bool wanted) {
    if (demands_.set(key, wanted))
        start();
    else
        stop();
}

void MacBatteryMonitor::setDemo(std::optional<MacBatteryStatus> demo) {
    demo_ = std::move(demo);
    refresh();
}

void MacBatteryMonitor::refresh() {
    auto next = demo_ ? *demo_ : MacBatteryStatus::current(*sources_, platform::LowPowerMode::isEnabled());
    if (next != status.value()) status.set(std::move(next));
}

void MacBatteryMonitor::start() {
    // setDemand() calls this for each wanted key, and a second pass would subscribe twice.
    if (isRunning.value()) return;
    isRunning.set(true);
    // Both are ended in stop(), which the destructor runs, so neither
    // outlives the monitor.
    changeSource_ = sources_->notifyOnChange([this] { refresh(); });
    powerStateObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kPowerStateDidChangeNotification, nullptr, [this](const platform::Notification&) { refresh(); });
    // Changes made while stopped were not heard, so the status is read afresh.
    refresh();
}

void MacBatteryMonitor::stop() {
    if (!isRunning.value()) return;
    isRunning.set(false);
    if (changeSource_) changeSource_->cancel();
    changeSource_.reset();
    if (powerStateObserver_) platform::NotificationCenter::defaultCenter().removeObserver(*powerStateObserver_);
    powerStateObserver_.reset();
}

}  // namespace pellucor::kit
