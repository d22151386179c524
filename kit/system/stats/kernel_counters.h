#pragma once

// The kernel's running counters as Linux shows them under /proc and /sys,
// read below a root folder ("/" for this machine, a fixture tree in tests).
// Each reader gives nothing when its file is missing or does not parse; every
// file is read to a fixed limit, so a huge or endless file costs no more.
// Files stay open between reads (each read starts again at the beginning,
// which makes the kernel write them afresh): opening a /proc or /sys file
// costs more than reading it. Copies share the open files; safe from any
// thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit {

class KernelCounters {
  public:
    explicit KernelCounters(std::filesystem::path root = "/");

    const std::filesystem::path& root() const { return root_; }

    // Four 32-bit tick counters per processor, in the order user, system,
    // idle, nice (wrapping as the counters of a 32-bit kernel do). System
    // takes the interrupt and stolen time, idle the time waiting for I/O.
    std::optional<std::vector<std::uint32_t>> processorTicks() const;

    struct Memory {
        std::uint64_t total = 0;
        std::uint64_t available = 0;
        std::uint64_t swapTotal = 0;
        std::uint64_t swapFree = 0;
    };
    std::optional<Memory> memory() const;
    // The pressure stall figures as the kernel's level: 4 when all tasks were
    // stalled on memory for a tenth of the last ten seconds, 2 when some were,
    // else 1; nothing when the kernel keeps no such figures.
    std::optional<std::int32_t> memoryPressureLevel() const;

    struct Interface {
        std::string name;
        // The interface flags, with "running" (0x40) set when the link is up.
        std::uint32_t flags = 0;
        std::uint32_t receivedBytes = 0;
        std::uint32_t sentBytes = 0;
        std::uint32_t receivedPackets = 0;
        std::uint32_t sentPackets = 0;
    };
    // Only the interfaces `named` accepts have their link state read (two
    // files each: the costliest part of the read); the rest have no flags.
    std::optional<std::vector<Interface>> interfaces(bool (*named)(std::string_view) = nullptr) const;

    // Block devices with hardware behind them (no loop, RAM or mapper
    // devices, which would count the same bytes twice).
    struct BlockDevice {
        std::uint64_t id = 0;  // the device number
        std::uint64_t readBytes = 0;
        std::uint64_t writtenBytes = 0;
    };
    std::optional<std::vector<BlockDevice>> blockDevices() const;

    // When the machine started, in seconds since 1970 (the "btime" line).
    std::optional<std::int64_t> bootTime() const;

    // The busy percentage of every graphics device that reports one.
    std::vector<double> graphicsBusyPercentages() const;

    // The text of a file below the root, at most `limit` bytes.
    std::optional<std::string> read(const std::filesystem::path& relative, std::size_t limit = 1 << 20) const;

  private:
    class OpenFiles;
    std::filesystem::path root_;
    std::shared_ptr<OpenFiles> files_;
};

}  // namespace pellucor::kit
