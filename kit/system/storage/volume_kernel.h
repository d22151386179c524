#pragma once

// The kernel's side of ejecting a volume by force: the lazy detach, whether
// its file system is really gone afterwards (its block device opens with
// O_EXCL, which fails while any mount of it lives on), and which processes
// keep it alive (a file open on it or their working folder in it, from
// /proc). Replaceable, so a test can play a volume held by a writer without
// mounting one.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellucor::kit {

struct VolumeHolder {
    int pid = 0;
    std::string program;  // its command name, from /proc/PID/comm
    bool operator==(const VolumeHolder&) const = default;
};

class VolumeKernel {
  public:
    // Where the processes are read from.
    explicit VolumeKernel(std::filesystem::path proc = "/proc") : proc_(std::move(proc)) {}
    virtual ~VolumeKernel() = default;

    // 0, or umount2's errno.
    virtual int unmount(const std::string& mountPoint, int flags);
    // The device number of the file system mounted at `mountPoint`.
    virtual std::optional<dev_t> fileSystemAt(const std::string& mountPoint);
    // True once no mount, lazy ones included, holds the block device (or
    // the device or its medium has gone); false while one does; none when
    // this user may not ask (the device is not theirs to open).
    virtual std::optional<bool> deviceIsFree(const std::string& device);
    // The processes with a file open on `fileSystem` or their working
    // folder in it, by process number, each once.
    virtual std::vector<VolumeHolder> holders(dev_t fileSystem);

    // The bounds of one look for holders.
    static constexpr std::size_t maximumProcesses = 1 << 16;
    static constexpr std::size_t maximumFilesPerProcess = 1 << 16;

  private:
    std::filesystem::path proc_;
};

}  // namespace pellucor::kit
