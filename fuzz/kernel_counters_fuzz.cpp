// The readers of the kernel's /proc texts and the mount table on any bytes:
// they give a reading or nothing, never a crash, and what they give keeps
// its own rules (four counters a processor, no more available than total,
// mount points that are absolute paths, routes only over links that exist).

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_scratch_folder.h"
#include "kit/system/stats/kernel_counters.h"
#include "kit/system/stats/system_stats_probe.h"
#include "kit/system/storage/mount_table.h"
#include "platform/desktop/network_path.h"

namespace {

std::filesystem::path scratchRoot() {
    static const FuzzScratchFolder scratch("pellucor-kernel-fuzz");
    static const std::filesystem::path root = [] {
        const auto& made = scratch.path;
        for (const auto* folder : {"proc/net", "proc/pressure", "sys/class/net/eth0"})
            std::filesystem::create_directories(made / folder);
        std::ofstream(made / "sys/class/net/eth0/flags") << "0x1003\n";
        std::ofstream(made / "sys/class/net/eth0/operstate") << "up\n";
        return made;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto root = scratchRoot();
    for (const auto* file : {"proc/stat", "proc/meminfo", "proc/net/dev", "proc/pressure/memory", "proc/net/route",
                             "proc/net/ipv6_route"}) {
        std::ofstream(root / file, std::ios::binary | std::ios::trunc) << text;
    }
    const pellucor::kit::KernelCounters kernel(root);
    if (const auto ticks = kernel.processorTicks(); ticks && (ticks->empty() || ticks->size() % 4 != 0)) std::abort();
    if (const auto memory = kernel.memory();
        memory && (memory->available > memory->total || memory->swapFree > memory->swapTotal))
        std::abort();
    if (const auto level = kernel.memoryPressureLevel(); level && *level != 1 && *level != 2 && *level != 4)
        std::abort();
    if (const auto boot = kernel.bootTime(); boot && *boot < 0) std::abort();
    // One link exists here: a path uses at most what it has.
    if (const auto path = pellucor::platform::NetworkPath::read(root);
        path.available.size() > 1 || path.used.size() > path.available.size())
        std::abort();
    pellucor::kit::SystemStatsProbe probe(root);
    probe.cpu(1);
    if (const auto cpu = probe.cpu(2); cpu && !(cpu->total >= 0 && cpu->total <= 1)) std::abort();
    probe.network(1);
    if (const auto rates = probe.network(2); rates && !(rates->down >= 0 && rates->up >= 0)) std::abort();
    for (const auto& mount : pellucor::kit::MountTable::parse(text)) {
        if (!mount.mountPoint.starts_with("/")) std::abort();
    }
    return 0;
}
