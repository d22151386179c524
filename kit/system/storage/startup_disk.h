#pragma once

// How full the startup volume is: its space, its fullness level, the text of
// a byte count, and the monitor that re-reads it every five minutes while
// some view wants it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/system/storage/mount_table.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

enum class StorageLevel { roomy, nearlyFull, full };

// Above 0.95 used is full, above 0.85 nearly full (a fraction that is not a
// number is roomy).
StorageLevel storageLevel(double used);
// Under a tenth free.
bool driveIsNearlyFull(std::int64_t free, std::int64_t total);
// The used fraction, 0...1 (0 for a volume of no size).
double storageUsed(std::int64_t free, std::int64_t total);

struct StartupDiskSpace {
    std::string name;
    std::int64_t free = 0;  // empty plus what the system could purge
    std::int64_t total = 0;
    std::int64_t empty = 0;  // empty now
    // What the files take (every block but the free ones, as df counts it);
    // where known, the used share is of this and what is still free, so a
    // reserve only the system may write counts as neither.
    std::optional<std::int64_t> inUse;

    // Keeps 0 <= empty <= free <= total; no empty figure means all of free.
    StartupDiskSpace(std::string name, std::int64_t free, std::int64_t total,
                     std::optional<std::int64_t> empty = std::nullopt);

    double used() const;
    std::int64_t purgeable() const { return std::max<std::int64_t>(free - empty, 0); }
    StorageLevel level() const;

    bool operator==(const StartupDiskSpace&) const = default;

    static constexpr const char* fallbackName = "Macintosh HD";
    // The volume mounted at "/" of `table`, named by its label or else its
    // device; nothing when it cannot be read.
    static std::optional<StartupDiskSpace> read(const MountTable& table = MountTable());
    // From a volume's statvfs figures: free is what a user may still write.
    static std::optional<StartupDiskSpace> fromVolume(std::optional<std::string> name, const VolumeSpace& volume);
    // From the facts of a volume, each of which may be missing.
    static std::optional<StartupDiskSpace> fromValues(std::optional<std::string> name,
                                                      std::optional<std::int64_t> importantAvailable,
                                                      std::optional<std::int64_t> available,
                                                      std::optional<std::int64_t> total);
};

namespace StorageSizeText {
// Decimal units, three significant digits: "1.23 GB", "1 KB".
std::string size(std::int64_t bytes);
}  // namespace StorageSizeText

class StartupDiskMonitor : public std::enable_shared_from_this<StartupDiskMonitor> {
  public:
    static constexpr double interval = 300;
    static constexpr double tolerance = 60;
    using Reader = std::function<std::optional<StartupDiskSpace>()>;

    static std::shared_ptr<StartupDiskMonitor> shared();
    static std::shared_ptr<StartupDiskMonitor> make(Reader reader, PellucorActivity& activity);
    ~StartupDiskMonitor();

    platform::Published<std::optional<StartupDiskSpace>>& space() { return space_; }
    const std::optional<StartupDiskSpace>& demo() const { return demo_; }
    void setDemo(std::optional<StartupDiskSpace> demo);
    void setWanted(bool wanted, const std::string& key);
    bool isRunning() const { return timer_.has_value(); }
    bool isReading() const { return reading_; }

  private:
    StartupDiskMonitor(Reader reader, PellucorActivity& activity);
    void reschedule();
    void refresh();
    void apply(std::optional<StartupDiskSpace> result);
    void assign(std::optional<StartupDiskSpace> value);

    Reader reader_;
    PellucorActivity& activity_;
    platform::Published<std::optional<StartupDiskSpace>> space_;
    std::optional<StartupDiskSpace> demo_;
    std::set<std::string> wanted_;
    std::optional<platform::Timer> timer_;
    bool reading_ = false;
    platform::SerialQueue queue_;
};

}  // namespace pellucor::kit
