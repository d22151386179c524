/*
 * Checks the parsing of the kernel's text files into counters. Figures with known values come from
 * the workstation fixture, read through one reader that several tests share; missing, damaged and
 * extreme input is written into a fake kernel as a test goes. Processor kinds take a longer path:
 * sysfs fills a device registry, and the probe reads the kinds back from there. A missing file is
 * expected to give no value (an empty list for graphics), so that it is not taken for a zero
 * count.
 */
#include "kit/system/stats/kernel_counters.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <algorithm>

#include "fake_kernel.h"
#include "kit/system/stats/system_stats_probe.h"
#include "platform/desktop/sysfs_device_tree.h"

namespace pellucor::kit {
namespace {

const KernelCounters workstation(FakeKernel::fixture("workstation"));

TEST(KernelCounters, ReadsAWorkstationsProcessorTicks) {
    const auto ticks = workstation.processorTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 12u);
    // user; system with interrupts and stolen time; idle with I/O wait; nice.
    EXPECT_EQ((std::vector<std::uint32_t>(ticks->begin(), ticks->begin() + 4)),
              (std::vector<std::uint32_t>{218426, 207709 + 1940 + 4131, 90602 + 6267, 0}));
    // The third processor's user ticks, 296 short of 2^32: the top of the 32-bit range must come
    // through unchanged.
    EXPECT_EQ((*ticks)[8], 4294967000u);
}

TEST(KernelCounters, ReadsMemorySwapAndPressure) {
    const auto memory = workstation.memory();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, 24678064ull * 1024);
    EXPECT_EQ(memory->available, 19773128ull * 1024);
    EXPECT_EQ(memory->swapTotal - memory->swapFree, 262144ull * 1024);
    EXPECT_EQ(workstation.memoryPressureLevel(), 1);

    FakeKernel kernel;
    const KernelCounters counters(kernel.root);
    EXPECT_FALSE(counters.memoryPressureLevel());  // a kernel without pressure figures
    const std::pair<const char*, int> pressures[] = {
        {"some avg10=12.00 avg60=1 avg300=0 total=1\nfull avg10=3.00 avg60=0 avg300=0 total=1\n", 2},
        {"some avg10=40.00 avg60=1 avg300=0 total=1\nfull avg10=10.00 avg60=0 avg300=0 total=1\n", 4},
        {"some avg10=nonsense\n", 0},
    };
    for (const auto& [text, level] : pressures) {
        kernel.write("proc/pressure/memory", text);
        // The last row expects no level, which value_or turns into 0; a true level 0 would pass
        // here too.
        EXPECT_EQ(counters.memoryPressureLevel().value_or(0), level) << text;
    }
}

TEST(KernelCounters, ReadsInterfacesWithTheirLinkState) {
    const auto interfaces = workstation.interfaces();
    ASSERT_TRUE(interfaces);
    std::vector<std::string> counted;
    for (const auto& interface : *interfaces) {
        if (SystemStatsProbe::counts(interface)) counted.push_back(interface.name);
        if (interface.name == "enp3s0") {
            EXPECT_EQ(interface.receivedBytes, 4294967040u);
        }
    }
    // Loopback, a link that is down and a tunnel are left out.
    EXPECT_EQ(counted, (std::vector<std::string>{"enp3s0", "wlp2s0"}));
}

TEST(KernelCounters, ReadsOnlyDisksWithHardwareBehindThem) {
    const auto devices = workstation.blockDevices();
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2u);
    EXPECT_EQ((*devices)[0].id, makedev(8, 0));
    // The kernel counts sectors of 512 bytes: 409600 of them are 209715200 bytes.
    EXPECT_EQ((*devices)[0].readBytes, 409600ull * 512);
    EXPECT_EQ((*devices)[0].writtenBytes, 20480ull * 512);
    EXPECT_EQ((*devices)[1].id, makedev(259, 0));
}

TEST(KernelCounters, ReadsGraphicsBusyAndHybridCoreKinds) {
    EXPECT_EQ(workstation.graphicsBusyPercentages(), std::vector<double>{37});
    // Through the registry's device tree, as on the Mac.
    platform::DeviceRegistry entries;
    platform::IORegistry registry(entries);
    ASSERT_TRUE(platform::SysfsDeviceTree::addProcessors(entries, workstation.root()));
    const auto kinds = SystemStatsProbe::coreKinds(registry);
    // The index is the processor's number, 0 to 8. The two counts below add up to nine, so no
    // processor is left unknown.
    ASSERT_EQ(kinds.size(), 9u);
    EXPECT_EQ(kinds[0], SystemStatsCoreKind::performance);
    EXPECT_EQ(kinds[5], SystemStatsCoreKind::efficiency);
    EXPECT_EQ(kinds[8], SystemStatsCoreKind::performance);
    EXPECT_EQ(std::ranges::count(kinds, SystemStatsCoreKind::performance), 5);
    EXPECT_EQ(std::ranges::count(kinds, SystemStatsCoreKind::efficiency), 4);
    // Looking up the kinds must leave nothing outstanding in the registry, or repeated lookups
    // would pile up.
    EXPECT_EQ(registry.outstanding(), 0u);
}

TEST(KernelCounters, CoreKindsFromTheDeviceTreeAsTheRegistryHasIt) {
    platform::DeviceRegistry entries;
    platform::IORegistry registry(entries);
    // No tree: no kinds.
    EXPECT_TRUE(SystemStatsProbe::coreKinds(registry).empty());
    const auto cpus = entries.add("IOPlatformDevice", {});
    // coreKinds finds the processors as children of the entry at this path, so it must be set
    // before the lookup.
    entries.setPath(cpus, "IODeviceTree:/cpus");
    using Data = std::vector<std::uint8_t>;
    entries.add("IOPlatformDevice",
                {{"logical-cpu-id", platform::PropertyValue(std::int64_t{2})},
                 {"cluster-type", platform::PropertyValue(Data{'E'})}},
                cpus);
    entries.add("IOPlatformDevice", {{"logical-cpu-id", platform::PropertyValue("0")}}, cpus);  // not a number
    entries.add("IOPlatformDevice",
                {{"logical-cpu-id", platform::PropertyValue(std::int64_t{1})},
                 {"cluster-type", platform::PropertyValue(Data{})}},
                cpus);
    // A number this large, 1073741824, must be ignored: the result is indexed by it and would grow
    // to over a billion kinds.
    entries.add("IOPlatformDevice", {{"logical-cpu-id", platform::PropertyValue(std::int64_t{1 << 30})}}, cpus);
    // The highest number accepted is 2, so there are three kinds: 0 has no usable entry, 1 has an
    // empty type, 2 has 'E'.
    EXPECT_EQ(
        SystemStatsProbe::coreKinds(registry),
        (std::vector{SystemStatsCoreKind::unknown, SystemStatsCoreKind::unknown, SystemStatsCoreKind::efficiency}));
    EXPECT_EQ(registry.outstanding(), 0u);

    EXPECT_EQ(platform::SysfsDeviceTree::cpuList("0-3,8\n"), (std::vector{0, 1, 2, 3, 8}));
    // One bad item refuses the whole list: a reversed range, a word, an open range, an empty item,
    // too high a number.
    for (const char* damaged : {"9-2", "x", "0-", "1,,2", "0-70000"})
        EXPECT_EQ(platform::SysfsDeviceTree::cpuList(damaged), std::nullopt) << damaged;
}

TEST(KernelCounters, MissingOrMalformedFilesGiveNothing) {
    FakeKernel kernel;
    const KernelCounters counters(kernel.root);
    EXPECT_FALSE(counters.processorTicks());
    EXPECT_FALSE(counters.memory());
    EXPECT_FALSE(counters.interfaces());
    EXPECT_FALSE(counters.blockDevices());
    EXPECT_TRUE(counters.graphicsBusyPercentages().empty());

    kernel.write("proc/stat", "cpu0 12 x 3 4\n");
    EXPECT_FALSE(counters.processorTicks());
    // Two figures are too few to fill a processor's ticks.
    kernel.write("proc/stat", "cpu0 12 1\n");
    EXPECT_FALSE(counters.processorTicks());
    // The total does not fit in 64 bits; the good second line must not rescue the reading.
    kernel.write("proc/meminfo", "MemTotal: 99999999999999999999 kB\nMemAvailable: 1 kB\n");
    EXPECT_FALSE(counters.memory());
}

TEST(KernelCounters, ReadsNoFurtherThanItsLimit) {
    FakeKernel kernel;
    kernel.write("big", std::string(10000, 'x'));
    // A longer file is cut at the limit, not refused.
    EXPECT_EQ(KernelCounters(kernel.root).read("big", 100)->size(), 100u);
}

}  // namespace
}  // namespace pellucor::kit
