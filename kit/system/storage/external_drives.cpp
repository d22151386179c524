/*
 * Turns mounted block devices into a sorted list of external drives and carries out ejects on that
 * list. Mount table rows and /sys facts become VolumeFacts, fromVolume keeps the external ones,
 * and scanVolumes orders them by name. The monitor scans on one serial queue and runs ordinary
 * ejects on another, then posts each result to the main run loop, where the published list and
 * sets change. Queued work holds the monitor weakly, and a generation counter drops scans that
 * were overtaken. While a demo list is set, new ejects are acted out on it and do not reach the
 * volume service.
 */
#include "kit/system/storage/external_drives.h"

#include "kit/system/storage/linux_volume_service.h"
#include "kit/system/storage/startup_disk.h"
#include "platform/desktop/sysfs_value.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace pellucor::kit {
namespace {

// "sdb1" → "sdb", "nvme0n1p2" → "nvme0n1", "mmcblk0p1" → "mmcblk0".
std::string wholeDisk(const std::filesystem::path& sysBlock, std::string device) {
    std::error_code error;
    // Each pass strips one partition suffix and looks again. A name that has no "p" to drop and is
    // still not in /sys/block gives an empty result, which also keeps the loop from running on.
    while (!device.empty() && !std::filesystem::exists(sysBlock / device, error)) {
        while (!device.empty() && std::isdigit(static_cast<unsigned char>(device.back())))
            device.pop_back();
        // The digit before the "p" marks it as a partition separator. "sdp1" becomes "sdp", and as
        // "d" is no digit, the "p" stays and the disk is found.
        if (!device.empty() && device.back() == 'p' && device.size() > 1 &&
            std::isdigit(static_cast<unsigned char>(device[device.size() - 2])))
            device.pop_back();
        else if (!std::filesystem::exists(sysBlock / device, error))
            return {};
    }
    return device;
}

}  // namespace

ExternalDrive::ExternalDrive(std::string path, std::string name, std::int64_t free, std::int64_t total)
    : path(std::move(path)), name(std::move(name)), total(std::max<std::int64_t>(total, 0)) {
    // Set in the body because the bound must be the corrected member, not the parameter of the
    // same name. With free 5 and total -1, total becomes 0 and so does free. std::clamp needs an
    // upper bound not below the lower one, which the max above secures.
    this->free = std::clamp<std::int64_t>(free, 0, this->total);
}

double ExternalDrive::used() const { return storageUsed(free, total); }

bool ExternalDrive::isNearlyFull() const { return driveIsNearlyFull(free, total); }

std::optional<ExternalDrive> ExternalDrive::fromVolume(const VolumeFacts& facts) {
    if (facts.isRoot.value_or(false)) return std::nullopt;
    // One of the three facts is enough, and a missing one never counts as external. A fixed USB
    // disk passes through isInternal being false although it is not removable.
    const bool external = (facts.isInternal && !*facts.isInternal) || facts.isEjectable.value_or(false) ||
                          facts.isRemovable.value_or(false);
    if (!external) return std::nullopt;
    // A volume without a label is named after the last folder of its mount point: "/media/STICK"
    // gives "STICK".
    const auto name = facts.name.value_or(std::filesystem::path(facts.path).filename().string());
    const auto free = facts.importantAvailable ? *facts.importantAvailable : facts.available.value_or(0);
    // A missing, zero or negative total becomes 0, and the constructor then brings free down to 0
    // as well.
    const auto total = facts.total && *facts.total >= 1 ? *facts.total : 0;
    return ExternalDrive(facts.path, name, free, total);
}

std::optional<std::vector<VolumeFacts>> blockDeviceVolumes(const MountTable& table,
                                                           const std::set<std::string>& hidden) {
    const auto mounts = table.mounts();
    // Kept apart from an empty list: checkForcedEject would otherwise take an unreadable table for
    // a drive that has gone.
    if (!mounts) return std::nullopt;
    const auto sysBlock = table.root() / "sys/block";
    std::vector<VolumeFacts> out;
    for (const auto& mount : *mounts) {
        // Hidden: what is not a block device, and loop devices (images).
        if (!mount.source.starts_with("/dev/") || mount.source.starts_with("/dev/loop")) continue;
        if (hidden.contains(mount.mountPoint)) continue;
        VolumeFacts facts;
        facts.path = mount.mountPoint;
        facts.isRoot = mount.mountPoint == "/";
        facts.name = table.label(mount.source);
        const auto disk = wholeDisk(sysBlock, std::filesystem::path(mount.source).filename().string());
        // Without a disk in /sys/block the three facts stay unset, so fromVolume leaves the volume
        // out.
        if (!disk.empty()) {
            std::error_code error;
            const bool removable = platform::SysfsValue::text(sysBlock / disk / "removable") == "1";
            // Entries of /sys/block are links into the device tree, and the resolved path names
            // the buses on the way, hence the search for "/usb". If resolving fails the string is
            // empty and the removable flag alone decides.
            const auto device = std::filesystem::canonical(sysBlock / disk, error).string();
            facts.isRemovable = removable;
            facts.isEjectable = removable;
            facts.isInternal = !removable && device.find("/usb") == std::string::npos;
        }
        // relative_path drops the leading slash. Joining an absolute path would discard the
        // table's root: "/tmp/x" / "/media/a" is just "/media/a".
        if (const auto space =
                MountTable::space(table.root() / std::filesystem::path(mount.mountPoint).relative_path())) {
            facts.importantAvailable = space->available;
            facts.available = space->available;
            facts.total = space->total;
        }
        out.push_back(std::move(facts));
    }
    return out;
}

std::optional<std::vector<VolumeFacts>> SimulatedVolumeService::volumes() {
    std::set<std::string> ejected;
    {
        // Copied under the lock and used outside it, so a slow listing does not hold up an eject.
        std::lock_guard lock(mutex_);
        ejected = ejected_;
    }
    return blockDeviceVolumes(table_, ejected);
}

bool SimulatedVolumeService::unmountAndEject(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (refusing_) return false;
    ejected_.insert(path);
    return true;
}

void SimulatedVolumeService::setRefusing(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
}

VolumeService::ForcedStart SimulatedVolumeService::startForcedEject(const std::string& path) {
    // Force is what a refusal is answered with.
    std::lock_guard lock(mutex_);
    ejected_.insert(path);
    // The caller still has to confirm this in a later listing, from which the path is now left
    // out.
    return ForcedStart::started;
}

bool naturalNameLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            auto startA = i, startB = j;
            // Leading zeros are skipped so that the length of a run tells its size: 007 counts as
            // one digit and sorts before 10. Nothing is converted to an integer, so long runs
            // cannot overflow.
            while (startA < a.size() && a[startA] == '0')
                ++startA;
            while (startB < b.size() && b[startB] == '0')
                ++startB;
            i = startA;
            j = startB;
            while (i < a.size() && std::isdigit(static_cast<unsigned char>(a[i])))
                ++i;
            while (j < b.size() && std::isdigit(static_cast<unsigned char>(b[j])))
                ++j;
            const auto lengthA = i - startA, lengthB = j - startB;
            if (lengthA != lengthB) return lengthA < lengthB;
            // Runs of equal length without leading zeros sort the same as text and as numbers.
            const auto order = a.compare(startA, lengthA, b, startB, lengthB);
            if (order != 0) return order < 0;
            continue;
        }
        const auto la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb;
        ++i;
        ++j;
    }
    // At least one name is used up, and the one with less left goes first. "Disk 07" and "disk 7"
    // both have nothing left, so neither is less and the stable sort keeps their listing order.
    return a.size() - i < b.size() - j;
}

std::optional<std::vector<ExternalDrive>> ExternalDrivesMonitor::scanVolumes(VolumeService& service) {
    const auto volumes = service.volumes();
    if (!volumes) return std::nullopt;
    std::vector<ExternalDrive> drives;
    for (const auto& volume : *volumes) {
        if (auto drive = ExternalDrive::fromVolume(volume)) drives.push_back(std::move(*drive));
    }
    std::ranges::stable_sort(drives, naturalNameLess, &ExternalDrive::name);
    return drives;
}

std::shared_ptr<ExternalDrivesMonitor> ExternalDrivesMonitor::shared() {
    static const auto instance =
        make(std::make_shared<LinuxVolumeService>(), platform::NotificationCenter::workspaceCenter());
    return instance;
}

std::shared_ptr<ExternalDrivesMonitor> ExternalDrivesMonitor::make(std::shared_ptr<VolumeService> service,
                                                                   platform::NotificationCenter& workspace) {
    // The constructor is private, which rules out std::make_shared. A shared_ptr has to own the
    // monitor, because weak_from_this yields an empty pointer otherwise and no callback would
    // reach it.
    return std::shared_ptr<ExternalDrivesMonitor>(new ExternalDrivesMonitor(std::move(service), workspace));
}

ExternalDrivesMonitor::ExternalDrivesMonitor(std::shared_ptr<VolumeService> service,
                                             platform::NotificationCenter& workspace)
    : service_(std::move(service)),
      workspace_(workspace),
      scans_("app.ostermere.drives.scan"),
      ejects_("app.ostermere.drives.eject") {}

ExternalDrivesMonitor::~ExternalDrivesMonitor() {
    for (const auto token : observers_)
        workspace_.removeObserver(token);
}

// Keys form a set, so asking twice under one key counts once, and the monitor runs until the last
// key is withdrawn.
void ExternalDrivesMonitor::setWanted(bool wanted, const std::string& key) {
    if (wanted)
        wanted_.insert(key);
    else
        wanted_.erase(key);
    update();
}

void ExternalDrivesMonitor::update() {
    if (!wanted_.empty() && !demo_) {
        // A non-empty observers_ is the running state; testing it keeps a second key from
        // registering the observers again.
        if (observers_.empty()) start();
    } else if (!observers_.empty()) {
        stop();
    }
}

void ExternalDrivesMonitor::start() {
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    for (const char* name : {didMount, didUnmount, didRename}) {
        observers_.push_back(workspace_.addObserver(name, nullptr, [weak](const platform::Notification&) {
            if (auto monitor = weak.lock()) monitor->refresh();
        }));
    }
    // Notifications tell only of later changes, so the drives already mounted need a first scan.
    refresh();
}

void ExternalDrivesMonitor::stop() {
    for (const auto token : observers_)
        workspace_.removeObserver(token);
    observers_.clear();
    // Makes a scan still under way outdated, so its result is not applied after the stop.
    ++generation_;
}

void ExternalDrivesMonitor::refresh() {
    if (demo_) return;
    // Only the newest request may publish: if scans 4 and 5 are both queued, applyScan drops the
    // result of 4.
    const auto generation = ++generation_;
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    scans_.async([weak, service = service_, generation] {
        // A failed listing shows as no drives.
        auto drives = scanVolumes(*service).value_or(std::vector<ExternalDrive>{});
        platform::RunLoop::main().async([weak, drives = std::move(drives), generation]() mutable {
            if (auto monitor = weak.lock()) monitor->applyScan(std::move(drives), generation);
        });
    });
}

void ExternalDrivesMonitor::applyScan(std::vector<ExternalDrive> drives, std::int64_t generation) {
    if (generation != generation_ || demo_) return;
    assignDrives(std::move(drives));
}

void ExternalDrivesMonitor::assignDrives(std::vector<ExternalDrive> drives) {
    if (drives == *drives_) return;
    drives_.set(std::move(drives));
}

void ExternalDrivesMonitor::changeSet(platform::Published<std::set<std::string>>& set, const std::string& path,
                                      bool insert) {
    // Covers both cases with nothing to do: inserting a path that is present and erasing one that
    // is absent.
    if (set->contains(path) == insert) return;
    auto changed = *set;
    if (insert)
        changed.insert(path);
    else
        changed.erase(path);
    set.set(std::move(changed));
}

bool ExternalDrivesMonitor::isListed(const std::string& path) const {
    const auto& list = demo_ ? *demo_ : *drives_;
    return std::ranges::any_of(list, [&](const ExternalDrive& drive) { return drive.path == path; });
}

void ExternalDrivesMonitor::eject(const ExternalDrive& drive) {
    // Copied because the caller's reference may point into a list that changes before the delayed
    // work runs.
    const auto path = drive.path;
    // Only a drive the monitor listed: never a path handed in from elsewhere.
    if (ejecting_->contains(path) || !isListed(path)) return;
    // Marked before the work is queued, so a repeated request for this path stops at the check
    // above.
    changeSet(ejecting_, path, true);
    changeSet(refused_, path, false);
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    if (demo_) {
        platform::RunLoop::main().after(demoEjectDelay, [weak, path] {
            auto monitor = weak.lock();
            if (!monitor) return;
            monitor->changeSet(monitor->ejecting_, path, false);
            // The demo may have ended during the delay; setDemo here would bring it back.
            if (!monitor->demo_) return;
            auto remaining = *monitor->demo_;
            std::erase_if(remaining, [&](const ExternalDrive& each) { return each.path == path; });
            monitor->setDemo(std::move(remaining));
        });
        return;
    }
    ejects_.async([weak, service = service_, path] {
        const bool succeeded = service->unmountAndEject(path);
        platform::RunLoop::main().async([weak, path, succeeded] {
            if (auto monitor = weak.lock()) monitor->finishEject(path, succeeded);
        });
    });
}

void ExternalDrivesMonitor::finishEject(const std::string& path, bool succeeded) {
    changeSet(ejecting_, path, false);
    // Rescans even when no key is wanted, since the list may have changed either way.
    refresh();
    if (succeeded) return;
    changeSet(refused_, path, true);
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    platform::RunLoop::main().after(refusalShownFor, [weak, path] {
        if (auto monitor = weak.lock()) monitor->changeSet(monitor->refused_, path, false);
    });
}

void ExternalDrivesMonitor::forceEject(const ExternalDrive& drive) {
    const auto path = drive.path;
    if (ejecting_->contains(path) || !isListed(path)) return;
    changeSet(refused_, path, false);
    if (demo_) {
        eject(drive);
        return;
    }
    switch (service_->startForcedEject(path)) {
        case VolumeService::ForcedStart::notStarted:
            return;
        case VolumeService::ForcedStart::stillInUse:
            // Gone from the listings but not from the disk: pulling it now
            // would lose what its writers still write.
            finishEject(path, false);
            return;
        case VolumeService::ForcedStart::started:
            break;
    }
    // Stays marked until checkForcedEject has a verdict, which also blocks further ejects of this
    // path meanwhile.
    changeSet(ejecting_, path, true);
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    platform::RunLoop::main().after(forcedEjectCheckDelay, [weak, path] {
        if (auto monitor = weak.lock()) monitor->checkForcedEject(path);
    });
}

void ExternalDrivesMonitor::checkForcedEject(const std::string& path) {
    if (!ejecting_->contains(path)) return;
    // Judged on a fresh listing, not on the published list, which is stale
    // while nobody watches; a listing that failed is not a success.
    std::weak_ptr<ExternalDrivesMonitor> weak = weak_from_this();
    scans_.async([weak, service = service_, path] {
        const auto drives = scanVolumes(*service);
        const bool gone =
            drives && std::ranges::none_of(*drives, [&](const ExternalDrive& drive) { return drive.path == path; });
        platform::RunLoop::main().async([weak, path, gone] {
            auto monitor = weak.lock();
            // Tested again because the mark may have been cleared while the scan ran. A path still
            // listed ends as refused.
            if (monitor && monitor->ejecting_->contains(path)) monitor->finishEject(path, gone);
        });
    });
}

void ExternalDrivesMonitor::showRefused(const ExternalDrive& drive) { changeSet(refused_, drive.path, true); }

void ExternalDrivesMonitor::setDemo(std::optional<std::vector<ExternalDrive>> demo) {
    const bool had = demo_.has_value();
    demo_ = std::move(demo);
    if (demo_) {
        if (!observers_.empty()) stop();
        assignDrives(*demo_);
    } else if (had) {
        // Clears the demo drives first, as update starts a scan only if some key is still wanted.
        assignDrives({});
        update();
    }
}

}  // namespace pellucor::kit
