#pragma once

// The mounted file systems as the kernel lists them in /proc/self/mountinfo
// (below a root folder, for tests), and the space of a mounted volume from
// statvfs. The table is read to a fixed limit and malformed lines are skipped.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellucor::kit {

struct Mount {
    std::string mountPoint;  // with the kernel's octal escapes undone
    std::string fileSystem;  // "ext4", "vfat", …
    std::string source;      // "/dev/sdb1", "tmpfs", …
    bool readOnly = false;
    bool operator==(const Mount&) const = default;
};

struct VolumeSpace {
    std::int64_t available = 0;  // what an unprivileged user may still write
    std::int64_t empty = 0;      // every free block, the reserved ones too
    std::int64_t total = 0;
};

class MountTable {
  public:
    explicit MountTable(std::filesystem::path root = "/") : root_(std::move(root)) {}

    // Nothing when the table cannot be read.
    std::optional<std::vector<Mount>> mounts() const;
    static std::vector<Mount> parse(const std::string& text);
    static std::optional<VolumeSpace> space(const std::filesystem::path& mountPoint);

    // The file-system label of a block device, from /dev/disk/by-label.
    std::optional<std::string> label(const std::string& device) const;
    // Below the root, for the /sys and /dev facts of a device.
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

}  // namespace pellucor::kit
