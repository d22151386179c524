#pragma once

// The process facts the top-applications probe reads: the user's processes,
// each one's CPU time, memory footprint and start, its executable and its
// parent, and a clock that keeps counting while the machine sleeps. On this
// machine they come from /proc; tests give a table of their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellucor::kit {

struct ProcessUsage {
    // User plus system time, in clock ticks.
    std::uint64_t cpuTime = 0;
    // Bytes of memory the process alone holds.
    std::uint64_t footprint = 0;
    // Tells the process apart from a later one with the same identifier.
    std::uint64_t started = 0;
};

class ProcessTable {
  public:
    virtual ~ProcessTable() = default;

    // The identifiers of the processes of the user running this one.
    virtual std::vector<std::int32_t> userProcesses() const = 0;
    virtual std::optional<ProcessUsage> usage(std::int32_t pid) const = 0;
    // The executable's path as the system gives its bytes.
    virtual std::optional<std::string> executablePath(std::int32_t pid) const = 0;
    virtual std::optional<std::int32_t> parent(std::int32_t pid) const = 0;
    // Part of the system rather than something the user runs: a kernel
    // thread, or for a user who is root a service the init system started
    // (a child of PID 1 with no terminal).
    virtual bool isSystem(std::int32_t) const { return false; }
    // Ticks of a clock that also counts during sleep.
    virtual std::uint64_t continuousTime() const = 0;
    // Nanoseconds per tick, of the clock and of CPU times alike.
    virtual double timebase() const = 0;
    virtual int activeProcessors() const = 0;
};

// /proc below `root`: CPU time from stat (in nanoseconds, so the timebase is
// 1), the footprint as the resident pages that are not file-backed or
// shared (statm), the start in ticks since boot, and the boot-time clock.
class ProcProcessTable final : public ProcessTable {
  public:
    explicit ProcProcessTable(std::filesystem::path root = "/proc", std::uint32_t user = currentUser());

    std::vector<std::int32_t> userProcesses() const override;
    std::optional<ProcessUsage> usage(std::int32_t pid) const override;
    std::optional<std::string> executablePath(std::int32_t pid) const override;
    std::optional<std::int32_t> parent(std::int32_t pid) const override;
    bool isSystem(std::int32_t pid) const override;
    std::uint64_t continuousTime() const override;
    double timebase() const override { return 1.0; }
    int activeProcessors() const override;

    static std::uint32_t currentUser();

  private:
    struct Stat {
        std::int32_t parent = 0;
        std::int32_t terminal = 0;
        std::uint32_t flags = 0;
        std::uint64_t ticks = 0;
        std::uint64_t started = 0;
    };
    std::optional<Stat> stat(std::int32_t pid) const;
    std::filesystem::path processFolder(std::int32_t pid) const { return root_ / std::to_string(pid); }

    std::filesystem::path root_;
    std::uint32_t user_;
    double nanosecondsPerTick_;
    std::uint64_t pageSize_;
};

}  // namespace pellucor::kit
