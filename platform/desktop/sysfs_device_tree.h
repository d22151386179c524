#pragma once

// The device tree's processors as Linux has them: an entry at
// "IODeviceTree:/cpus" whose children are the CPUs of
// /sys/devices/system/cpu, each with its "logical-cpu-id" and, on a hybrid
// processor, a "cluster-type" of 'P' or 'E' from the kernel's lists of
// performance (cpu_core) and efficiency (cpu_atom) cores.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/desktop/device_registry.h"

namespace pellucor::platform {

struct SysfsDeviceTree {
    SysfsDeviceTree() = delete;

    static constexpr const char* processorsPath = "IODeviceTree:/cpus";
    static constexpr const char* entryClass = "IOPlatformDevice";
    // More CPUs than any machine has is a damaged folder.
    static constexpr int cpuLimit = 65536;

    // Adds the processors below `root` ("/" for this machine); none when the
    // kernel lists no CPU.
    static std::optional<DeviceRegistry::EntryID> addProcessors(DeviceRegistry& registry,
                                                                const std::filesystem::path& root);
    // A kernel CPU list ("0-3,8"); none when malformed.
    static std::optional<std::vector<int>> cpuList(std::string_view text);
};

}  // namespace pellucor::platform
