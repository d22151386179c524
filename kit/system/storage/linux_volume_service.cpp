#include "kit/system/storage/linux_volume_service.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/desktop/bus_method_call.h"

namespace pellucor::kit {

namespace {

constexpr std::chrono::milliseconds volumeServiceTimeout{10000};
constexpr const char* udisksName = "org.freedesktop.UDisks2";

// An empty a{sv}, or one with "force": true.
int appendVolumeOptions(sd_bus_message* call, bool force) {
    if (!force) return sd_bus_message_append(call, "a{sv}", 0);
    return sd_bus_message_append(call, "a{sv}", 1, "force", "b", 1);
}

}  // namespace

std::optional<std::vector<VolumeFacts>> LinuxVolumeService::volumes() { return blockDeviceVolumes(table_); }

std::string LinuxVolumeService::blockObject(const std::string& device) {
    std::string object = "/org/freedesktop/UDisks2/block_devices/";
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
    if (failure->unanswered) return Outcome::noService;
    refuse(failure->message);
    return Outcome::refused;
}

void LinuxVolumeService::ejectThroughService(const std::string& device) {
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
            drive = path;
            return true;
        },
        volumeServiceTimeout);
    if (noDrive || drive.empty() || drive == "/") return;
    // Unmounted is safe already: a drive that cannot be ejected stays in.
    (void)platform::callBusMethod(
        {.busAddress = busAddress_,
         .destination = udisksName,
         .path = drive,
         .interface = "org.freedesktop.UDisks2.Drive",
         .member = "Eject"},
        [](sd_bus_message* call) { return appendVolumeOptions(call, false); }, [](sd_bus_message*) { return true; },
        volumeServiceTimeout);
}

bool LinuxVolumeService::unmountDirectly(const std::string& path, int flags) {
    if (::umount2(path.c_str(), flags | UMOUNT_NOFOLLOW) == 0) return true;
    refuse(errno == EBUSY ? "it is in use" : std::strerror(errno));
    return false;
}

std::optional<std::string> LinuxVolumeService::deviceOf(const std::string& path) const {
    std::optional<std::string> device;
    if (const auto mounts = table_.mounts())
        for (const auto& mount : *mounts)
            if (mount.mountPoint == path && mount.source.starts_with("/dev/")) device = mount.source;
    return device;
}

bool LinuxVolumeService::unmountAndEject(const std::string& path) {
    if (const auto device = deviceOf(path)) {
        switch (unmountThroughService(*device, false)) {
            case Outcome::done:
                ejectThroughService(*device);
                return true;
            case Outcome::refused:
                return false;
            case Outcome::noService:
                break;
        }
    }
    return unmountDirectly(path, 0);
}

bool LinuxVolumeService::startForcedEject(const std::string& path) {
    if (const auto device = deviceOf(path)) {
        const auto outcome = unmountThroughService(*device, true);
        if (outcome == Outcome::done) ejectThroughService(*device);
        if (outcome != Outcome::noService) return outcome == Outcome::done;
    }
    // Detached now, ended once nothing holds it.
    return unmountDirectly(path, MNT_DETACH);
}

void LinuxVolumeService::refuse(std::string why) {
    std::lock_guard lock(mutex_);
    lastRefusal_ = std::move(why);
}

std::string LinuxVolumeService::lastRefusal() const {
    std::lock_guard lock(mutex_);
    return lastRefusal_;
}

}  // namespace pellucor::kit
