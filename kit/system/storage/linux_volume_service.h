#pragma once

// This machine's volumes as the external drives see them, ejected for real:
// through udisks2 where its daemon answers on the system bus (the
// filesystem's Unmount, then its drive's Eject), else by umount2(2). A
// refusal (busy, not permitted) is reported as one and said in
// `lastRefusal`; an unmount that worked is a success even when the drive
// then cannot be ejected, since its data is then safe.

#include <mutex>
#include <string>

#include "kit/system/storage/external_drives.h"
#include "kit/system/storage/mount_table.h"

namespace pellucor::kit {

class LinuxVolumeService : public VolumeService {
  public:
    // `busAddress`: where udisks2 is asked; empty for the system bus.
    explicit LinuxVolumeService(MountTable table = MountTable(), std::string busAddress = "")
        : table_(std::move(table)), busAddress_(std::move(busAddress)) {}

    std::optional<std::vector<VolumeFacts>> volumes() override;
    bool unmountAndEject(const std::string& path) override;
    bool startForcedEject(const std::string& path) override;
    std::string lastRefusal() const;

    // The object of a block device, as udisks2 names it:
    // "/org/freedesktop/UDisks2/block_devices/sdb1".
    static std::string blockObject(const std::string& device);

  private:
    enum class Outcome { done, refused, noService };
    // The block device mounted at `path`, the last mount of it.
    std::optional<std::string> deviceOf(const std::string& path) const;
    Outcome unmountThroughService(const std::string& device, bool force);
    void ejectThroughService(const std::string& device);
    bool unmountDirectly(const std::string& path, int flags);
    void refuse(std::string why);

    MountTable table_;
    const std::string busAddress_;
    mutable std::mutex mutex_;
    std::string lastRefusal_;
};

}  // namespace pellucor::kit
