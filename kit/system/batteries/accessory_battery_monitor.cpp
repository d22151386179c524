/*
 * Runs battery reads off the main thread and publishes their results while there is demand. Demand
 * starts or stops the monitor; change notices, the timer and callers all go through one refresh,
 * which queues a read and has its result handed back on the main loop. A generation number, raised
 * on each stop and demo change, marks results that came too late, and two flags fold requests made
 * during a read into one further read.
 */
#include "kit/system/batteries/accessory_battery_monitor.h"

namespace pellucor::kit {

AccessoryBatteryMonitor& AccessoryBatteryMonitor::shared() {
    static auto* monitor = new std::shared_ptr<AccessoryBatteryMonitor>(make());  // never released
    return **monitor;
}

std::shared_ptr<AccessoryBatteryMonitor> AccessoryBatteryMonitor::make(Read read, PellucorActivity& activity,
                                                                       platform::SystemNotify& notify) {
    // The private constructor rules out make_shared. Shared ownership is required, because the
    // callbacks are built on weak_from_this.
    return std::shared_ptr<AccessoryBatteryMonitor>(new AccessoryBatteryMonitor(std::move(read), activity, notify));
}

AccessoryBatteryMonitor::AccessoryBatteryMonitor(Read read, PellucorActivity& activity, platform::SystemNotify& notify)
    : read_(std::move(read)),
      activity_(activity),
      notify_(notify),
      queue_(std::make_unique<platform::SerialQueue>(queueLabel)) {}

// Stops first, so neither the notices nor the timer outlive the monitor.
AccessoryBatteryMonitor::~AccessoryBatteryMonitor() { stop(); }

void AccessoryBatteryMonitor::setDemand(const std::string& key, bool wanted) {
    // May run again with the monitor already in the wanted state; start and stop both return early
    // then.
    if (demands_.set(key, wanted))
        start();
    else
        stop();
}

void AccessoryBatteryMonitor::start() {
    if (isRunning.value()) return;
    // Has to be set before the refresh below, which does nothing while the monitor is not running.
    isRunning.set(true);
    std::weak_ptr<AccessoryBatteryMonitor> weak = weak_from_this();
    // A name that yields no token is skipped; the timer still brings reads.
    for (const auto& name : AccessoryBatteryReader::changeNotifications())
        if (auto token = notify_.registerDispatch(name, [weak] {
                if (auto monitor = weak.lock()) monitor->refresh();
            }))
            notifyTokens_.push_back(*token);
    timer_ = activity_.repeatingTimer(backstopInterval, backstopInterval / 5, [weak] {
        if (auto monitor = weak.lock()) monitor->refresh();
    });
    refresh();
}

void AccessoryBatteryMonitor::stop() {
    if (!isRunning.value()) return;
    isRunning.set(false);
    // A read already queued cannot be called back, so its result is made stale instead and publish
    // drops it.
    ++generation_;
    for (auto token : notifyTokens_)
        notify_.cancel(token);
    notifyTokens_.clear();
    if (timer_) timer_->invalidate();
    timer_.reset();
    reading_ = false;
    readAgain_ = false;
}

void AccessoryBatteryMonitor::refresh() {
    if (!isRunning.value() || demo_) return;
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    const std::int64_t generation = generation_;
    std::weak_ptr<AccessoryBatteryMonitor> weak = weak_from_this();
    // The read holds only the weak reference, and only the main loop takes
    // it, so the monitor is never released on its own queue.
    queue_->async([weak, generation, read = read_] {
        auto list = read();
        platform::RunLoop::main().async([weak, generation, list = std::move(list)]() mutable {
            if (auto monitor = weak.lock()) monitor->publish(generation, std::move(list));
        });
    });
}

void AccessoryBatteryMonitor::publish(std::int64_t generation, std::vector<AccessoryBattery> list) {
    // Checked before the flag is cleared: a stale result must not end the wait for a newer read
    // that is still under way.
    if (generation != generation_) return;
    reading_ = false;
    // Set only on a difference, so an unchanged read does not assign the list again.
    if (list != devices.value()) devices.set(std::move(list));
    if (!hasRead.value()) hasRead.set(true);
    if (readAgain_) {
        readAgain_ = false;
        refresh();
    }
}

void AccessoryBatteryMonitor::setDemo(std::optional<std::vector<AccessoryBattery>> demo) {
    demo_ = std::move(demo);
    // Drops a live read in flight, which would otherwise overwrite the demo list.
    ++generation_;
    reading_ = false;
    if (demo_) {
        devices.set(*demo_);
        hasRead.set(true);
        return;
    }
    // Leaving the demo clears its devices and counts as not yet read, until a live read publishes.
    devices.set({});
    hasRead.set(false);
    if (isRunning.value()) refresh();
}

}  // namespace pellucor::kit
