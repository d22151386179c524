// The statistics sampler's costs on this machine: one tick's reads (CPU,
// memory and network from the real /proc and /sys), the disk activity probe
// over 32 block devices in a fixture tree, and a history append.
//
//     build/bench/system_stats_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/system/stats/disk_activity.h"
#include "kit/system/stats/system_stats_probe.h"
#include "kit/system/stats/system_stats_records.h"

using namespace pellucor::kit;

namespace {

// One probe is kept over all passes, and the time it is given moves on by a pretend second each
// pass, however quickly the passes follow each other.
void samplerTick(benchmark::State& state) {
    SystemStatsProbe probe;
    double now = 0;
    for (auto _ : state) {
        now += 1;
        benchmark::DoNotOptimize(probe.cpu(now));
        benchmark::DoNotOptimize(probe.memory());
        benchmark::DoNotOptimize(probe.network(now));
    }
}
BENCHMARK(samplerTick)->Unit(benchmark::kMicrosecond);

// A small copy of the /sys/block layout with 32 disks, so the result does not depend on the disks
// of this machine.
struct BlockDevices {
    BlockDevices() {
        char pattern[] = "/tmp/pellucor-disks-XXXXXX";
        root = ::mkdtemp(pattern);
        for (int disk = 0; disk < 32; ++disk) {
            // The second part must stay relative: with a leading slash, the path operator would
            // drop root and point at the real /sys.
            const auto folder = root / "sys/block" / ("sd" + std::to_string(disk));
            // Also creates the disk's own folder, which the two files below need.
            std::filesystem::create_directories(folder / "device");
            // Device numbers go up in steps of 16: 8:0, 8:16 and so on to 8:496.
            std::ofstream(folder / "dev") << "8:" << disk * 16 << "\n";
            // The counters stay the same between passes, so what is timed is finding, reading and
            // parsing the files, with no change in activity.
            std::ofstream(folder / "stat") << "  104716 31548 9663524 30456 251017 237171 21393418 318420 0 245532 "
                                              "373096 0 0 0 0 36410 14219\n";
        }
    }
    ~BlockDevices() { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

void diskProbe32(benchmark::State& state) {
    BlockDevices devices;
    // The probe reads below the fixture's root; devices is declared first, so the files outlive
    // it.
    DiskActivityProbe probe(devices.root);
    double now = 0;
    for (auto _ : state) {
        now += 1;
        benchmark::DoNotOptimize(probe.read(now));
    }
}
BENCHMARK(diskProbe32)->Unit(benchmark::kMicrosecond);

// Appends the same reading to one history over and over, so the cost includes whatever the history
// does once many readings have gone in.
void historyAppend(benchmark::State& state) {
    SystemStatsHistory history(60);
    SystemStatsReading reading;
    reading.cpu = 0.5;
    reading.memoryUsed = 1 << 30;
    reading.down = 1000;
    reading.up = 100;
    for (auto _ : state) {
        history.append(reading, SystemStatsParts::all);
        benchmark::DoNotOptimize(history);
    }
}
BENCHMARK(historyAppend);

}  // namespace

namespace {

// Times one kernel read at a time, chosen by the benchmark's argument, to show how a tick's cost
// divides. It calls the counters directly, without the probe; argument 3 falls to the default
// case.
void eachRead(benchmark::State& state) {
    const KernelCounters kernel;
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                benchmark::DoNotOptimize(kernel.processorTicks());
                break;
            case 1:
                benchmark::DoNotOptimize(kernel.memory());
                break;
            case 2:
                benchmark::DoNotOptimize(kernel.memoryPressureLevel());
                break;
            default:
                benchmark::DoNotOptimize(kernel.interfaces());
                break;
        }
    }
}
// Ticks, memory, pressure, interfaces.
BENCHMARK(eachRead)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
