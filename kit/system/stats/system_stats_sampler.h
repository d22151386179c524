#pragma once

// Publishes the machine's statistics while some view wants them. Views
// register demands under keys (which statistics, how often, with history or
// not); the sampler combines them, samples on its own queue at the smallest
// interval, never while the Mac is paused, and publishes a snapshot (the
// latest reading and a chart history) on the main thread when it changed.
// Everything but the probe lives on the main thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/system/stats/system_stats_probe.h"
#include "kit/system/stats/system_stats_records.h"
#include "platform/foundation/date.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class SystemStatsSampler : public std::enable_shared_from_this<SystemStatsSampler> {
  public:
    static constexpr double firstSampleDelay = 0.12;
    static constexpr double diskInterval = 15;
    static constexpr double leastInterval = 0.5;
    static constexpr double mostInterval = 60;

    struct Demand {
        SystemStatsParts parts;
        // Clamped into leastInterval...mostInterval.
        double interval = 1;
        bool keepsHistory = false;

        Demand(SystemStatsParts parts, double interval, bool keepsHistory = false);
        bool operator==(const Demand&) const = default;
    };

    struct Snapshot {
        SystemStatsReading reading;
        SystemStatsHistory history;
        bool operator==(const Snapshot&) const = default;
    };

    // The process's sampler: history of 60 points, queue "app.ostermere.stats".
    static std::shared_ptr<SystemStatsSampler> shared();
    // `root` is where the kernel's counters are read (a fixture in tests).
    static std::shared_ptr<SystemStatsSampler> make(std::int64_t historyCapacity, std::string label,
                                                    PellucorActivity& activity = PellucorActivity::shared(),
                                                    std::filesystem::path root = "/");
    ~SystemStatsSampler();
    SystemStatsSampler(const SystemStatsSampler&) = delete;
    SystemStatsSampler& operator=(const SystemStatsSampler&) = delete;

    platform::Published<Snapshot>& snapshot() { return snapshot_; }
    const std::map<std::string, Demand>& demands() const { return demands_; }
    const std::optional<Demand>& current() const { return current_; }
    std::int64_t samplesTaken() const { return samplesTaken_; }
    const std::optional<platform::Date>& lastSampleDate() const { return lastSampleDate_; }
    std::int64_t historyCapacity() const { return historyCapacity_; }
    bool isRunning() const { return current_.has_value(); }
    const std::optional<platform::Timer>& timer() const { return timer_; }
    // Uptime of the last disk read asked for (minus infinity for none yet).
    double lastDiskTime() const { return lastDiskTime_; }

    const std::optional<Snapshot>& demo() const { return demo_; }
    void setDemo(std::optional<Snapshot> demo);

    void demand(const std::string& key, const Demand& demand);
    void release(const std::string& key);

    // How long CPU and network may go unread before a reading is not given:
    // 8 s, or one and a half intervals when sampling is slower than that.
    static double staleLimit(double interval);

  private:
    struct Found {
        std::optional<SystemStatsProbe::CPU> cpu;
        std::optional<SystemStatsProbe::Memory> memory;
        std::optional<SystemStatsProbe::Rates> network;
        std::optional<double> gpu;
        std::optional<SystemStatsProbe::Space> disk;
    };

    SystemStatsSampler(std::int64_t historyCapacity, std::string label, PellucorActivity& activity,
                       std::filesystem::path root);
    void reconcile();
    void clearStale(SystemStatsParts added);
    void requestSample(bool record);
    void apply(const Found& found, SystemStatsParts parts, double now, bool record, std::int64_t generation);
    void publishIfChanged(Snapshot snapshot);
    Snapshot emptySnapshot() const { return {SystemStatsReading(), SystemStatsHistory(historyCapacity_)}; }

    PellucorActivity& activity_;
    std::int64_t historyCapacity_;
    platform::Published<Snapshot> snapshot_;
    std::map<std::string, Demand> demands_;
    std::optional<Demand> current_;
    std::optional<Snapshot> demo_;
    std::int64_t samplesTaken_ = 0;
    std::optional<platform::Date> lastSampleDate_;
    // Used only on queue_; shared so that a queued collection keeps it.
    std::shared_ptr<SystemStatsProbe> probe_;
    std::optional<platform::Timer> timer_;
    std::optional<platform::WorkItem> firstSample_;
    std::optional<double> lastHistoryTime_;
    double lastHistoryInterval_ = 1;
    double lastDiskTime_;
    std::map<std::int64_t, double> lastRead_;
    std::int64_t generation_ = 0;
    // Last, so it ends first: its destructor runs the collections already
    // handed over, which touch only the probe.
    platform::SerialQueue queue_;
};

// One view's demand, registered under a key of its own ("view." and a UUID)
// with one sampler at a time; withdrawn when the token ends.
class SystemStatsDemandToken {
  public:
    SystemStatsDemandToken();
    ~SystemStatsDemandToken();
    SystemStatsDemandToken(const SystemStatsDemandToken&) = delete;
    SystemStatsDemandToken& operator=(const SystemStatsDemandToken&) = delete;

    const std::string& key() const { return key_; }
    // Registers, changes or (with none) withdraws the demand on `sampler`,
    // first withdrawing it from any other sampler it was on.
    void set(const std::optional<SystemStatsSampler::Demand>& demand,
             const std::shared_ptr<SystemStatsSampler>& sampler);

  private:
    std::string key_;
    std::weak_ptr<SystemStatsSampler> sampler_;
};

// What a view that shows statistics does with its demand: registered while
// on screen and active, withdrawn otherwise. The view keeps one for its life.
class SystemStatsDemandModifier {
  public:
    SystemStatsDemandModifier(SystemStatsSampler::Demand demand, bool active,
                              std::shared_ptr<SystemStatsSampler> sampler = nullptr);

    void appeared() { setOnScreen(true); }
    void disappeared() { setOnScreen(false); }
    void setActive(bool active);
    void setDemand(const SystemStatsSampler::Demand& demand);
    const SystemStatsDemandToken& token() const { return token_; }

  private:
    void setOnScreen(bool onScreen);
    void refresh();

    SystemStatsSampler::Demand demand_;
    bool active_;
    std::shared_ptr<SystemStatsSampler> sampler_;
    SystemStatsDemandToken token_;
    bool onScreen_ = false;
};

}  // namespace pellucor::kit
