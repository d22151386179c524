#pragma once

// This machine's volumes as the external drives see them, ejected for real:
// through udisks2 where its daemon answers on the system bus (the
// filesystem's Unmount, then its drive's Eject), else by umount2(2). A
// refusal (busy, not permitted) is reported as one and said in
// `lastRefusal`; an unmount that worked is a success even when the drive
// then cannot be ejected, since its data is then safe.
//
// A forced eject is done only once the file system is gone: udisks2 powered
// the drive off, or after the detach its block device is free. A detached
// volume that something still holds keeps taking writes, so it is reported
// with its holders, as not yet safe to remove.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/system/storage/external_drives.h"
#include "kit/system/storage/mount_table.h"
#include "kit/system/storage/volume_kernel.h"

namespace pellucor::kit {

struct ForcedEject {
    enum class Outcome { ejected, detachedInUse, refused };
    Outcome outcome = Outcome::refused;
    std::vector<VolumeHolder> holders;  // for `detachedInUse`, where known

    // "stick detached but still in use by writer (4242): do not remove it yet".
    static std::string inUseText(const std::string& name, const std::vector<VolumeHolder>& holders);
    // How many holders the text names before "and N more".
    static constexpr std::size_t holdersNamed = 3;
};

class LinuxVolumeService : public VolumeService {
  public:
    // `busAddress`: where udisks2 is asked; empty for the system bus.
    explicit LinuxVolumeService(MountTable table = MountTable(), std::string busAddress = "",
                                std::shared_ptr<VolumeKernel> kernel = std::make_shared<VolumeKernel>())
        : table_(std::move(table)), busAddress_(std::move(busAddress)), kernel_(std::move(kernel)) {}

    std::optional<std::vector<VolumeFacts>> volumes() override;
    bool unmountAndEject(const std::string& path) override;
    // Started when it was not refused: a detached volume leaves the listings.
    bool startForcedEject(const std::string& path) override;
    ForcedEject forceEject(const std::string& path);
    std::string lastRefusal() const;

    // The object of a block device, as udisks2 names it:
    // "/org/freedesktop/UDisks2/block_devices/sdb1".
    static std::string blockObject(const std::string& device);

  private:
    enum class Outcome { done, refused, noService };
    // The block device mounted at `path`, the last mount of it.
    std::optional<std::string> deviceOf(const std::string& path) const;
    Outcome unmountThroughService(const std::string& device, bool force);
    // Ejects the device's drive, and powers it off when asked; whether the
    // power-off returned.
    bool ejectThroughService(const std::string& device, bool powerOff);
    bool callDrive(const std::string& drive, const char* member);
    bool unmountDirectly(const std::string& path, int flags);
    // After a detach: ejected when the file system is gone, else its holders.
    ForcedEject released(const std::optional<std::string>& device, std::optional<dev_t> fileSystem);
    void refuse(std::string why);

    MountTable table_;
    const std::string busAddress_;
    const std::shared_ptr<VolumeKernel> kernel_;
    mutable std::mutex mutex_;
    std::string lastRefusal_;
};

}  // namespace pellucor::kit
