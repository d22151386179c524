#pragma once

// The mounted external drives with their space, kept current from the
// workspace's mount, unmount and rename notifications while some view wants
// them, and ejected on request: the ordinary way first and, when that is
// refused and the user insists, by force. Main thread only; scans and ejects
// run on queues of their own.
//
// Ejecting is the only action here that changes the system: it acts only on
// a drive in the scanned list, through the volume service
// (linux_volume_service.h: udisks2, else umount2).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/system/storage/mount_table.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

// What the file system tells of one mounted volume; each fact may be missing.
struct VolumeFacts {
    std::string path;
    std::optional<std::string> name;
    std::optional<std::int64_t> importantAvailable;
    std::optional<std::int64_t> available;
    std::optional<std::int64_t> total;
    std::optional<bool> isInternal;
    std::optional<bool> isEjectable;
    std::optional<bool> isRemovable;
    std::optional<bool> isRoot;
};

struct ExternalDrive {
    std::string path;  // the mount point; a drive's identity
    std::string name;
    std::int64_t free = 0;
    std::int64_t total = 0;

    // Keeps 0 <= free <= total.
    ExternalDrive(std::string path, std::string name, std::int64_t free, std::int64_t total);

    const std::string& id() const { return path; }
    double used() const;
    bool isNearlyFull() const;
    bool operator==(const ExternalDrive&) const = default;

    // None for the startup volume and for internal, fixed volumes.
    static std::optional<ExternalDrive> fromVolume(const VolumeFacts& facts);
};

// The platform's volumes: the listing, and the two ways to eject.
class VolumeService {
  public:
    virtual ~VolumeService() = default;
    // The visible mounted volumes; nothing when the listing failed.
    virtual std::optional<std::vector<VolumeFacts>> volumes() = 0;
    // Unmounts and ejects; whether it did. Runs off the main thread.
    virtual bool unmountAndEject(const std::string& path) = 0;
    // How a forced eject began: not at all; under way, its outcome showing
    // only in later listings; or detached while its file system lives on,
    // still in use, which is no eject however the listings look.
    enum class ForcedStart { notStarted, started, stillInUse };
    // Starts a forced unmount of the whole disk and its eject.
    virtual ForcedStart startForcedEject(const std::string& path) = 0;
};

// Linux's mounts of block devices (loop devices, which are images, left
// out) with their /sys facts, without the mount points `hidden`.
std::optional<std::vector<VolumeFacts>> blockDeviceVolumes(const MountTable& table,
                                                           const std::set<std::string>& hidden = {});

// The real volumes, with simulated ejects, for tests and the demonstration:
// an ejected volume leaves this service's listings, and nothing on the
// machine is unmounted. It can be told to refuse, as a busy volume is.
class SimulatedVolumeService : public VolumeService {
  public:
    explicit SimulatedVolumeService(MountTable table = MountTable()) : table_(std::move(table)) {}
    std::optional<std::vector<VolumeFacts>> volumes() override;
    bool unmountAndEject(const std::string& path) override;
    ForcedStart startForcedEject(const std::string& path) override;
    void setRefusing(bool refusing);

  private:
    MountTable table_;
    std::mutex mutex_;
    std::set<std::string> ejected_;
    bool refusing_ = false;
};

// The natural, case-insensitive order of names: "disk 9" before "Disk 10".
bool naturalNameLess(const std::string& a, const std::string& b);

class ExternalDrivesMonitor : public std::enable_shared_from_this<ExternalDrivesMonitor> {
  public:
    static constexpr double demoEjectDelay = 0.8;
    static constexpr double forcedEjectCheckDelay = 6;
    static constexpr double refusalShownFor = 8;
    static constexpr const char* didMount = "NSWorkspaceDidMountNotification";
    static constexpr const char* didUnmount = "NSWorkspaceDidUnmountNotification";
    static constexpr const char* didRename = "NSWorkspaceDidRenameVolumeNotification";

    static std::shared_ptr<ExternalDrivesMonitor> shared();
    static std::shared_ptr<ExternalDrivesMonitor> make(std::shared_ptr<VolumeService> service,
                                                       platform::NotificationCenter& workspace);
    ~ExternalDrivesMonitor();

    platform::Published<std::vector<ExternalDrive>>& drives() { return drives_; }
    platform::Published<std::set<std::string>>& ejecting() { return ejecting_; }
    platform::Published<std::set<std::string>>& refused() { return refused_; }
    const std::optional<std::vector<ExternalDrive>>& demo() const { return demo_; }
    void setDemo(std::optional<std::vector<ExternalDrive>> demo);
    void setWanted(bool wanted, const std::string& key);
    bool isRunning() const { return !observers_.empty(); }

    void eject(const ExternalDrive& drive);
    void forceEject(const ExternalDrive& drive);
    void showRefused(const ExternalDrive& drive);

    // The sorted external drives, or nothing when the listing failed.
    static std::optional<std::vector<ExternalDrive>> scanVolumes(VolumeService& service);

  private:
    ExternalDrivesMonitor(std::shared_ptr<VolumeService> service, platform::NotificationCenter& workspace);
    void update();
    void start();
    void stop();
    void refresh();
    void applyScan(std::vector<ExternalDrive> drives, std::int64_t generation);
    void finishEject(const std::string& path, bool succeeded);
    void checkForcedEject(const std::string& path);
    bool isListed(const std::string& path) const;
    void assignDrives(std::vector<ExternalDrive> drives);
    void changeSet(platform::Published<std::set<std::string>>& set, const std::string& path, bool insert);

    std::shared_ptr<VolumeService> service_;
    platform::NotificationCenter& workspace_;
    platform::Published<std::vector<ExternalDrive>> drives_;
    platform::Published<std::set<std::string>> ejecting_;
    platform::Published<std::set<std::string>> refused_;
    std::optional<std::vector<ExternalDrive>> demo_;
    std::set<std::string> wanted_;
    std::vector<platform::NotificationCenter::Token> observers_;
    std::int64_t generation_ = 0;
    platform::SerialQueue scans_;
    platform::SerialQueue ejects_;
};

}  // namespace pellucor::kit
