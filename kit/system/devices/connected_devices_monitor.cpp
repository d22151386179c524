/*
 * Turns demand and change signals into a single chain of reads: setWanted and setDemo settle
 * whether watching runs, the watchers call scheduleRead, which keeps at most one timer pending,
 * and readNow runs the blocking read on queue_ and hands the list back to the main loop for
 * publish. Starting and stopping both raise generation_, so a list read for an earlier watch can
 * be told apart and dropped. Callbacks hold the monitor weakly and do not keep it alive while
 * pending. The state has no lock, so work on queue_ uses captured copies.
 */
#include "kit/system/devices/connected_devices_monitor.h"

#include <algorithm>

#include "kit/system/batteries/accessory_battery_reader.h"
#include "kit/system/batteries/accessory_registry.h"
#include "kit/system/devices/connected_device_sources.h"
#include "platform/foundation/clock.h"

namespace pellucor::kit {

namespace {

// Takes what an iterator yields, which arms it for the next change.
void drain(platform::DeviceRegistry& registry, platform::DeviceRegistry::IteratorID iterator) {
    while (registry.next(iterator)) {
    }
}

}  // namespace

ConnectedDevicesMonitor& ConnectedDevicesMonitor::shared() {
    static auto* monitor = new std::shared_ptr<ConnectedDevicesMonitor>(make());  // never released
    return **monitor;
}

ConnectedDevicesMonitor::Read ConnectedDevicesMonitor::systemRead(
    std::shared_ptr<platform::PowerSources> powerSources) {
    return [powerSources] {
        auto routes = ConnectedDeviceSources::audioRoutes(platform::AudioHardware::shared());
        auto peripherals = ConnectedDeviceSources::peripherals(platform::DeviceRegistry::shared());
        // Resolved at each read, not when the closure is made, so a null argument means the shared
        // sources are first asked for on the reading thread.
        auto sources = powerSources ? powerSources : platform::PowerSources::shared();
        auto batteries = ConnectedDeviceSources::batteryReadings(*sources);
        return ConnectedDeviceSources::merge(routes, peripherals, batteries);
    };
}

std::shared_ptr<ConnectedDevicesMonitor> ConnectedDevicesMonitor::make(Read read, platform::AudioHardware& audio,
                                                                       PellucorActivity& activity,
                                                                       platform::SystemNotify& notify,
                                                                       platform::DeviceRegistry& registry) {
    // The constructor is private, so std::make_shared could not reach it; weak_from_this needs the
    // shared owner made here.
    std::shared_ptr<ConnectedDevicesMonitor> monitor(
        new ConnectedDevicesMonitor(std::move(read), audio, activity, notify, registry));
    std::weak_ptr<ConnectedDevicesMonitor> weak = monitor;
    // Registered once for the monitor's life and not undone by stopWatching; a wake while nothing
    // is watched ends in scheduleRead's first test.
    activity.onWake([weak] {
        if (auto monitor = weak.lock()) monitor->scheduleRead(settleDelay);
    });
    return monitor;
}

ConnectedDevicesMonitor::ConnectedDevicesMonitor(Read read, platform::AudioHardware& audio, PellucorActivity& activity,
                                                 platform::SystemNotify& notify, platform::DeviceRegistry& registry)
    : read_(std::move(read)),
      audio_(audio),
      activity_(activity),
      notify_(notify),
      registry_(registry),
      queue_(std::make_unique<platform::SerialQueue>(queueLabel)) {}

// Stops first, so no watch, notice or timer outlives the monitor.
ConnectedDevicesMonitor::~ConnectedDevicesMonitor() { stopWatching(); }

void ConnectedDevicesMonitor::setWanted(bool wanted, const std::string& key) {
    wanted_.set(key, wanted);
    applyWanted();
}

void ConnectedDevicesMonitor::applyWanted() {
    // Acts on a change of state alone: a second key neither restarts the watchers nor raises
    // generation_, which would drop a read in progress.
    if (!wanted_.keys().empty() && !demo_) {
        if (!isWatching_) startWatching();
    } else if (isWatching_) {
        stopWatching();
    }
}

// Stopping raises generation_, so a read already running cannot overwrite the demo list. Clearing
// a demo empties devices and hasRead, so demo entries are not taken for real ones, then resumes
// watching if a key still wants it. Clearing when no demo was set leaves the real list alone.
void ConnectedDevicesMonitor::setDemo(std::optional<std::vector<ConnectedDevice>> demo) {
    const bool had = demo_.has_value();
    demo_ = std::move(demo);
    if (demo_) {
        stopWatching();
        devices.set(*demo_);
        hasRead.set(true);
        return;
    }
    if (!had) return;
    devices.set({});
    hasRead.set(false);
    applyWanted();
}

void ConnectedDevicesMonitor::startWatching() {
    isWatching_ = true;
    const std::int64_t generation = ++generation_;
    std::weak_ptr<ConnectedDevicesMonitor> weak = weak_from_this();
    // An audio change made just before a stop can still be delivered after it; the generation test
    // keeps such a notice from asking for a read in a later watch.
    auto readIfCurrent = [weak, generation] {
        auto monitor = weak.lock();
        if (monitor && monitor->generation_ == generation) monitor->scheduleRead(settleDelay);
    };
    audioWatch_ = AudioPropertyWatch::make(audio_, platform::RunLoop::main(), readIfCurrent);
    watchPeripherals();
    for (const auto& name : AccessoryBatteryReader::changeNotifications())
        if (auto token = notify_.registerDispatch(name, readIfCurrent)) notifyTokens_.push_back(*token);
    safetyTimer_ = activity_.repeatingTimer(safetyInterval, safetyInterval / 5, [weak] {
        if (auto monitor = weak.lock()) monitor->scheduleRead(settleDelay);
    });
    // Needs isWatching_ set above, or it would return at once. A notice that comes while this read
    // is pending asks for a later time and is absorbed.
    scheduleRead(0);
}

// Arrivals and departures of the registry's two accessory classes, heard on
// the monitor's queue; no generation test, since a read asked for after a
// stop does nothing.
void ConnectedDevicesMonitor::watchPeripherals() {
    using Registry = platform::DeviceRegistry;
    auto port = registry_.createNotificationPort();
    if (!port) return;
    registry_.setDispatchQueue(*port, *queue_);
    peripheralPort_ = port;
    std::weak_ptr<ConnectedDevicesMonitor> weak = weak_from_this();
    // The monitor is taken only on the main loop, never on its own queue.
    auto changed = [weak, &registry = registry_](Registry::IteratorID iterator) {
        drain(registry, iterator);
        platform::RunLoop::main().async([weak] {
            if (auto monitor = weak.lock()) monitor->scheduleRead(settleDelay);
        });
    };
    for (const char* className : {AccessoryRegistry::serviceClass, AccessoryRegistry::deviceClass}) {
        for (auto type : {Registry::Notification::firstMatch, Registry::Notification::terminate}) {
            auto iterator = registry_.addMatchingNotification(*port, type, className, changed);
            if (!iterator) continue;
            // Accessories already present come out here without asking for a read, since the first
            // read in startWatching covers them.
            drain(registry_, *iterator);
            peripheralIterators_.push_back(*iterator);
        }
    }
}

void ConnectedDevicesMonitor::stopWatching() {
    isWatching_ = false;
    // A read running on queue_ is not cancelled; raising the number makes its result fail the test
    // in readNow.
    ++generation_;
    if (audioWatch_) audioWatch_->stop();
    audioWatch_.reset();
    // Released on the queue, so no registry callback running there overlaps.
    auto iterators = std::exchange(peripheralIterators_, {});
    auto port = std::exchange(peripheralPort_, std::nullopt);
    // The handles have left the members by now, so a second stop posts nothing and a new watch can
    // store its own while these wait on the queue.
    if (port || !iterators.empty()) {
        queue_->async([&registry = registry_, iterators = std::move(iterators), port] {
            for (auto iterator : iterators)
                registry.release(iterator);
            if (port) registry.destroyNotificationPort(*port);
        });
    }
    for (auto token : notifyTokens_)
        notify_.cancel(token);
    notifyTokens_.clear();
    if (safetyTimer_) safetyTimer_->invalidate();
    safetyTimer_.reset();
    if (readWork_) readWork_->cancel();
    readWork_.reset();
    readDue_.reset();
}

void ConnectedDevicesMonitor::scheduleRead(double delay) {
    if (!isWatching_) return;
    const double due = platform::Clock::current().uptime() + delay;
    if (readWork_) {
        // The earlier time wins, so steady notices cannot keep pushing a read back. With one due
        // at 10.25, a notice at 10.10 asks for 10.35 and is ignored; a zero delay at 10.10
        // replaces it.
        if (readDue_ && *readDue_ <= due) return;
        readWork_->cancel();
    }
    std::weak_ptr<ConnectedDevicesMonitor> weak = weak_from_this();
    readDue_ = due;
    readWork_ = platform::RunLoop::main().after(delay, [weak] {
        if (auto monitor = weak.lock()) monitor->readNow();
    });
}

void ConnectedDevicesMonitor::readNow() {
    // Cleared before the read starts, so a change heard during it schedules another. While the
    // activity is paused the read is dropped, not kept; the wake handler asks for a new one.
    readWork_.reset();
    readDue_.reset();
    if (!isWatching_ || !activity_.isActive()) return;
    const std::int64_t generation = generation_;
    std::weak_ptr<ConnectedDevicesMonitor> weak = weak_from_this();
    // Only the main loop takes the monitor, so it is never released on its
    // own queue.
    queue_->async([weak, generation, read = read_] {
        auto list = read();
        platform::RunLoop::main().async([weak, generation, list = std::move(list)]() mutable {
            auto monitor = weak.lock();
            if (!monitor || monitor->generation_ != generation || monitor->demo_) return;
            monitor->publish(std::move(list));
        });
    });
}

void ConnectedDevicesMonitor::publish(std::vector<ConnectedDevice> list) {
    const auto& shown = devices.value();
    // Must be worked out before devices is set, as shown refers to its current value. After an
    // empty list every device is new, so a first read that finds something gets a follow-up; if
    // that brings the same ids, the chain ends.
    bool newcomer = std::ranges::any_of(list, [&](const ConnectedDevice& device) {
        return std::ranges::none_of(shown, [&](const ConnectedDevice& old) { return old.id == device.id; });
    });
    if (!hasRead.value()) hasRead.set(true);
    if (list != devices.value()) devices.set(std::move(list));
    if (!newcomer) return;
    std::weak_ptr<ConnectedDevicesMonitor> weak = weak_from_this();
    // Lands 2.25 s after publishing, 2 s here plus the settle delay. It is not stored, so a stop
    // leaves it to fire and do nothing.
    platform::RunLoop::main().after(newcomerFollowUp, [weak] {
        if (auto monitor = weak.lock()) monitor->scheduleRead(settleDelay);
    });
}

}  // namespace pellucor::kit
