/*
 * Lists and ejects volumes on Linux, asking UDisks2 over the bus first and calling the kernel's
 * unmount when that service does not answer or no device is known. A refusal by the service is
 * final and is not retried directly. An ordinary eject counts as done once the volume is
 * unmounted. A forced one must also show that the disk was powered off or that nothing holds the
 * file system any more, which released decides. The reason for the latest refusal is kept under a
 * mutex, so it can be read from another thread.
 */
#include "kit/system/storage/linux_volume_service.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/desktop/bus_method_call.h"

namespace pellucor::kit {

namespace {

// Applies to each bus call separately, and one eject makes several in a row.
constexpr std::chrono::milliseconds volumeServiceTimeout{10000};
constexpr const char* udisksName = "org.freedesktop.UDisks2";

// An empty a{sv}, or one with "force": true.
int appendVolumeOptions(sd_bus_message* call, bool force) {
    if (!force) return sd_bus_message_append(call, "a{sv}", 0);
    // The 1 after the signature is the number of dictionary entries; the last 1 is the boolean,
    // which sd-bus takes as an int.
    return sd_bus_message_append(call, "a{sv}", 1, "force", "b", 1);
}

}  // namespace

std::optional<std::vector<VolumeFacts>> LinuxVolumeService::volumes() { return blockDeviceVolumes(table_); }

std::string LinuxVolumeService::blockObject(const std::string& device) {
    std::string object = "/org/freedesktop/UDisks2/block_devices/";
    // Letters and digits stay, and other bytes become "_" and two hex digits: "/dev/dm-0" ends in
    // "dm_2d0". The unsigned type keeps bytes above 127 valid for std::isalnum.
    for (const unsigned char c : std::filesystem::path(device).filename().string()) {
        if (std::isalnum(c)) {
            object.push_back(static_cast<char>(c));
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            object += escaped;
        }
    }
    return object;
}

LinuxVolumeService::Outcome LinuxVolumeService::unmountThroughService(const std::string& device, bool force) {
    const auto failure = platform::callBusMethod(
        {.busAddress = busAddress_,
         .destination = udisksName,
         .path = blockObject(device),
         .interface = "org.freedesktop.UDisks2.Filesystem",
         .member = "Unmount"},
        [&](sd_bus_message* call) { return appendVolumeOptions(call, force); }, [](sd_bus_message*) { return true; },
        volumeServiceTimeout);
    if (!failure) return Outcome::done;
    // Only this outcome lets the callers go on to the direct unmount.
    if (failure->unanswered) return Outcome::noService;
    refuse(failure->message);
    return Outcome::refused;
}

// True only when the drive was powered off. Without powerOff the result is false even if the eject
// worked, so unmountAndEject ignores it.
bool LinuxVolumeService::ejectThroughService(const std::string& device, bool powerOff) {
    std::string drive;
    const auto noDrive = platform::callBusMethod(
        {.busAddress = busAddress_,
         .destination = udisksName,
         .path = blockObject(device),
         .interface = "org.freedesktop.DBus.Properties",
         .member = "Get"},
        [](sd_bus_message* call) {
            return sd_bus_message_append(call, "ss", "org.freedesktop.UDisks2.Block", "Drive");
        },
        [&](sd_bus_message* reply) {
            const char* path = nullptr;
            if (sd_bus_message_read(reply, "v", "o", &path) < 0 || !path) return false;
            // Copied into a string because the text that sd-bus hands out belongs to the reply
            // message.
            drive = path;
            return true;
        },
        volumeServiceTimeout);
    // UDisks2 gives "/" for a block device that has no drive object.
    if (noDrive || drive.empty() || drive == "/") return false;
    // Unmounted is safe already: a drive that cannot be ejected stays in.
    (void)callDrive(drive, "Eject");
    return powerOff && callDrive(drive, "PowerOff");
}

bool LinuxVolumeService::callDrive(const std::string& drive, const char* member) {
    return !platform::callBusMethod(
        {.busAddress = busAddress_,
         .destination = udisksName,
         .path = drive,
         .interface = "org.freedesktop.UDisks2.Drive",
         .member = member},
        [](sd_bus_message* call) { return appendVolumeOptions(call, false); }, [](sd_bus_message*) { return true; },
        volumeServiceTimeout);
}

bool LinuxVolumeService::unmountDirectly(const std::string& path, int flags) {
    // UMOUNT_NOFOLLOW keeps the kernel from following a symbolic link at the mount point and
    // unmounting what it leads to.
    const int error = kernel_->unmount(path, flags | UMOUNT_NOFOLLOW);
    if (error == 0) return true;
    refuse(error == EBUSY ? "it is in use" : std::strerror(error));
    return false;
}

std::optional<std::string> LinuxVolumeService::deviceOf(const std::string& path) const {
    std::optional<std::string> device;
    // There is no early exit, so when a mount point is listed more than once the last /dev/ entry
    // wins. An unreadable table gives no device, and the callers then unmount directly.
    if (const auto mounts = table_.mounts())
        for (const auto& mount : *mounts)
            if (mount.mountPoint == path && mount.source.starts_with("/dev/")) device = mount.source;
    return device;
}

bool LinuxVolumeService::unmountAndEject(const std::string& path) {
    if (const auto device = deviceOf(path)) {
        switch (unmountThroughService(*device, false)) {
            case Outcome::done:
                (void)ejectThroughService(*device, false);
                return true;
            case Outcome::refused:
                return false;
            case Outcome::noService:
                break;
        }
    }
    return unmountDirectly(path, 0);
}

VolumeService::ForcedStart LinuxVolumeService::startForcedEject(const std::string& path) {
    switch (forceEject(path).outcome) {
        case ForcedEject::Outcome::ejected:
            return ForcedStart::started;
        case ForcedEject::Outcome::detachedInUse:
            return ForcedStart::stillInUse;
        case ForcedEject::Outcome::refused:
            break;
    }
    return ForcedStart::notStarted;
}

ForcedEject LinuxVolumeService::forceEject(const std::string& path) {
    // Taken before the detach, which leaves the mount point to the folder below.
    const auto fileSystem = kernel_->fileSystemAt(path);
    const auto device = deviceOf(path);
    if (device) {
        switch (unmountThroughService(*device, true)) {
            case Outcome::done:
                // A forced unmount may be lazy too: only a drive powered off is gone.
                if (ejectThroughService(*device, true)) return {ForcedEject::Outcome::ejected, {}};
                return released(device, fileSystem);
            case Outcome::refused:
                return {};
            case Outcome::noService:
                break;
        }
    }
    // Detached now, ended once nothing holds it.
    if (!unmountDirectly(path, MNT_DETACH)) return {};
    // A lazy detach succeeds even with files open, so its success alone does not prove that the
    // drive is free.
    return released(device, fileSystem);
}

ForcedEject LinuxVolumeService::released(const std::optional<std::string>& device, std::optional<dev_t> fileSystem) {
    // Three answers are possible: free, not free, and unknown, which is also the case without a
    // device.
    const std::optional<bool> free = device ? kernel_->deviceIsFree(*device) : std::nullopt;
    if (free == true) return {ForcedEject::Outcome::ejected, {}};
    auto holders = fileSystem ? kernel_->holders(*fileSystem) : std::vector<VolumeHolder>{};
    // With no block device this user may ask, nothing holding it is all
    // there is to know.
    if (!free && fileSystem && holders.empty()) return {ForcedEject::Outcome::ejected, {}};
    return {ForcedEject::Outcome::detachedInUse, std::move(holders)};
}

std::string ForcedEject::inUseText(const std::string& name, const std::vector<VolumeHolder>& holders) {
    std::string text = name + " detached but still in use";
    // Names at most holdersNamed programs and counts the rest. Were that limit 2, four holders
    // would read "by a (10), b (11) and 2 more"; with none, the "by" part is left out.
    for (std::size_t i = 0; i < holders.size() && i < holdersNamed; ++i)
        text += (i == 0 ? " by " : ", ") + holders[i].program + " (" + std::to_string(holders[i].pid) + ")";
    if (holders.size() > holdersNamed) text += " and " + std::to_string(holders.size() - holdersNamed) + " more";
    return text + ": do not remove it yet";
}

void LinuxVolumeService::refuse(std::string why) {
    std::lock_guard lock(mutex_);
    lastRefusal_ = std::move(why);
}

std::string LinuxVolumeService::lastRefusal() const {
    // Returns a copy made under the lock, since refuse may replace the string at any moment.
    std::lock_guard lock(mutex_);
    return lastRefusal_;
}

}  // namespace pellucor::kit
