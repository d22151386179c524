/*
 * Works out how full the startup volume is and keeps a published copy of that answer fresh. A read
 * goes from statvfs and the mount table through fromVolume and fromValues, which settle the
 * figures into a consistent StartupDiskSpace. The monitor runs a timer while at least one key
 * wants it and no demo is set; a tick reads on the serial queue and hands the result to the main
 * run loop, where it is published. A demo value takes the place of readings until it is cleared.
 */
#include "kit/system/storage/startup_disk.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/byte_count_formatter.h"

namespace pellucor::kit {
namespace {

constexpr double fullAbove = 0.95;
constexpr double nearlyFullAbove = 0.85;
constexpr double nearlyFullFreeBelow = 0.1;

}  // namespace

StorageLevel storageLevel(double used) {
    if (used > fullAbove) return StorageLevel::full;
    if (used > nearlyFullAbove) return StorageLevel::nearlyFull;
    return StorageLevel::roomy;
}

double storageUsed(std::int64_t free, std::int64_t total) {
    if (total <= 0) return 0;
    return std::clamp(1 - static_cast<double>(free) / static_cast<double>(total), 0.0, 1.0);
}

bool driveIsNearlyFull(std::int64_t free, std::int64_t total) {
    // The comparison is strict: 9 free of 100 is nearly full, 10 of 100 is not.
    return total > 0 && static_cast<double>(free) / static_cast<double>(total) < nearlyFullFreeBelow;
}

StartupDiskSpace::StartupDiskSpace(std::string name, std::int64_t free, std::int64_t total,
                                   std::optional<std::int64_t> empty)
    : name(std::move(name)), total(std::max<std::int64_t>(total, 0)) {
    // The parameters hide the members, hence this->. Free is clamped first because empty is then
    // held to it: free 120 and empty 130 of total 100 both become 100.
    this->free = std::clamp<std::int64_t>(free, 0, this->total);
    this->empty = std::clamp<std::int64_t>(empty.value_or(free), 0, this->free);
}

double StartupDiskSpace::used() const {
    if (!inUse) return storageUsed(free, total);
    // In doubles: two byte counts near the limit would overflow as integers.
    const double taken = static_cast<double>(std::max<std::int64_t>(*inUse, 0));
    // Of 100 bytes with 15 free, 10 of them open to users, 85 are in use: the share is 85 / (85 +
    // 10), about 0.89, where total alone would give 1 - 10 / 100 = 0.9.
    const double counted = taken + static_cast<double>(free);
    return counted <= 0 ? 0 : std::clamp(taken / counted, 0.0, 1.0);
}

StorageLevel StartupDiskSpace::level() const {
    if (total <= 0) return StorageLevel::roomy;
    const double fraction = used();
    if (fraction <= 0) return StorageLevel::roomy;
    return storageLevel(fraction);
}

std::optional<StartupDiskSpace> StartupDiskSpace::fromValues(std::optional<std::string> name,
                                                             std::optional<std::int64_t> importantAvailable,
                                                             std::optional<std::int64_t> available,
                                                             std::optional<std::int64_t> total) {
    if (!total || *total < 1) return std::nullopt;
    if (!importantAvailable && !available) return std::nullopt;
    // Each free figure stands in for the other when that is missing. With 30 important, 20
    // available and 100 in total, free is 30, empty 20 and purgeable 10.
    return StartupDiskSpace(name.value_or(fallbackName), importantAvailable ? *importantAvailable : *available, *total,
                            available ? available : importantAvailable);
}

std::optional<StartupDiskSpace> StartupDiskSpace::read(const MountTable& table) {
    const auto space = MountTable::space(table.root());
    if (!space) return std::nullopt;
    std::optional<std::string> name;
    if (const auto mounts = table.mounts()) {
        // The last mount on "/" is the one in force.
        for (const auto& mount : *mounts) {
            if (mount.mountPoint == "/") name = table.label(mount.source).value_or(mount.source);
        }
    }
    // Without a name, fromValues puts in the fallback one; an empty string would be kept as it is.
    if (name && name->empty()) name.reset();
    return fromVolume(name, *space);
}

std::optional<StartupDiskSpace> StartupDiskSpace::fromVolume(std::optional<std::string> name,
                                                             const VolumeSpace& volume) {
    // What a user can still write is both free figures: Linux purges nothing
    // on demand.
    auto space = fromValues(std::move(name), volume.available, volume.available, volume.total);
    if (space) space->inUse = std::max<std::int64_t>(volume.total - std::min(volume.empty, volume.total), 0);
    return space;
}

std::string StorageSizeText::size(std::int64_t bytes) {
    return platform::ByteCountFormatter::string(std::max<std::int64_t>(bytes, 0));
}

std::shared_ptr<StartupDiskMonitor> StartupDiskMonitor::shared() {
    static const auto instance = make([] { return StartupDiskSpace::read(); }, PellucorActivity::shared());
    return instance;
}

std::shared_ptr<StartupDiskMonitor> StartupDiskMonitor::make(Reader reader, PellucorActivity& activity) {
    // The constructor is private, so make_shared cannot call it. A shared_ptr must own the
    // monitor, or weak_from_this would give the timer and the read an empty pointer.
    return std::shared_ptr<StartupDiskMonitor>(new StartupDiskMonitor(std::move(reader), activity));
}

StartupDiskMonitor::StartupDiskMonitor(Reader reader, PellucorActivity& activity)
    : reader_(std::move(reader)), activity_(activity), queue_("app.ostermere.storage") {}

StartupDiskMonitor::~StartupDiskMonitor() {
    if (timer_) timer_->invalidate();
}

void StartupDiskMonitor::setWanted(bool wanted, const std::string& key) {
    if (wanted)
        wanted_.insert(key);
    else
        wanted_.erase(key);
    reschedule();
}

void StartupDiskMonitor::reschedule() {
    if (!wanted_.empty() && !demo_) {
        // A further key joins the running timer without causing another read.
        if (timer_) return;
        std::weak_ptr<StartupDiskMonitor> weak = weak_from_this();
        timer_ = activity_.repeatingTimer(interval, tolerance, [weak] {
            if (auto monitor = weak.lock()) monitor->refresh();
        });
        refresh();
        return;
    }
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void StartupDiskMonitor::refresh() {
    // One read at a time: a tick that falls during a slow read is dropped, not queued.
    if (demo_ || reading_) return;
    reading_ = true;
    std::weak_ptr<StartupDiskMonitor> weak = weak_from_this();
    // The read holds its own copy of the reader, never the monitor.
    queue_.async([weak, reader = reader_] {
        auto result = reader();
        platform::RunLoop::main().async([weak, result = std::move(result)] {
            if (auto monitor = weak.lock()) monitor->apply(result);
        });
    });
}

void StartupDiskMonitor::apply(std::optional<StartupDiskSpace> result) {
    // Cleared before the early return, so that a failed read, or one that ends during a demo, does
    // not block later ones. After a failure the last value stays published.
    reading_ = false;
    if (demo_ || !result) return;
    assign(std::move(result));
}

void StartupDiskMonitor::assign(std::optional<StartupDiskSpace> value) {
    if (value == *space_) return;
    space_.set(std::move(value));
}

void StartupDiskMonitor::setDemo(std::optional<StartupDiskSpace> demo) {
    const bool had = demo_.has_value();
    demo_ = std::move(demo);
    if (demo_) {
        if (timer_) timer_->invalidate();
        timer_.reset();
        assign(demo_);
    } else if (had) {
        // The demo value is taken down at once, so the space holds nothing until a real reading
        // arrives.
        assign(std::nullopt);
        reschedule();
    }
}

}  // namespace pellucor::kit
