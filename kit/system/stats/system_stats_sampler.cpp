/*
 * Merges the demands of many callers into one sampling schedule and publishes a snapshot when its
 * values change. A changed merge restarts the timers; each sample is requested on the main thread,
 * collected by the probe on a queue and applied back on the main run loop. The generation number
 * ties a result to the schedule that asked for it, so late results are dropped. Demand tokens give
 * each view its own key, and the modifier feeds its token from the view's visibility and activity.
 */
#include "kit/system/stats/system_stats_sampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "platform/foundation/clock.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {
namespace {

// As the time of something that has not happened yet, it makes the elapsed time infinite, so the
// thing counts as due or stale without a separate flag.
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
constexpr std::int64_t sharedHistoryCapacity = 60;
constexpr double standardStaleLimit = SystemStatsProbe::standardStaleLimit;
// Only these go stale at a restart; the rest are read afresh every time.
constexpr SystemStatsParts staleTested[] = {SystemStatsParts::cpu, SystemStatsParts::network};

double uptime() { return platform::Clock::current().uptime(); }

}  // namespace

// NaN would pass through the clamp, since its comparisons are all false, so it is replaced by the
// shortest interval first.
SystemStatsSampler::Demand::Demand(SystemStatsParts parts, double interval, bool keepsHistory)
    : parts(parts),
      interval(std::clamp(std::isnan(interval) ? leastInterval : interval, leastInterval, mostInterval)),
      keepsHistory(keepsHistory) {}

// A long interval must not make every rate stale: at 10 seconds the limit is 15, while at 2
// seconds the standard 8 holds.
double SystemStatsSampler::staleLimit(double interval) { return std::max(standardStaleLimit, 1.5 * interval); }

std::shared_ptr<SystemStatsSampler> SystemStatsSampler::shared() {
    static const std::shared_ptr<SystemStatsSampler> instance = make(sharedHistoryCapacity, "app.ostermere.stats");
    return instance;
}

std::shared_ptr<SystemStatsSampler> SystemStatsSampler::make(std::int64_t historyCapacity, std::string label,
                                                             PellucorActivity& activity, std::filesystem::path root) {
    // The sampler must be owned by a shared pointer, because its timers and queued work reach it
    // through weak_from_this.
    return std::shared_ptr<SystemStatsSampler>(
        new SystemStatsSampler(historyCapacity, std::move(label), activity, std::move(root)));
}

SystemStatsSampler::SystemStatsSampler(std::int64_t historyCapacity, std::string label, PellucorActivity& activity,
                                       std::filesystem::path root)
    : activity_(activity),
      historyCapacity_(std::max<std::int64_t>(historyCapacity, 2)),
      snapshot_(emptySnapshot()),
      probe_(std::make_shared<SystemStatsProbe>(std::move(root))),
      lastDiskTime_(minusInfinity),
      queue_(std::move(label)) {}

SystemStatsSampler::~SystemStatsSampler() {
    // The callbacks hold only weak pointers, so one that still runs after this finds no sampler
    // and does nothing.
    if (timer_) timer_->invalidate();
    if (firstSample_) firstSample_->cancel();
}

void SystemStatsSampler::demand(const std::string& key, const Demand& demand) {
    const auto found = demands_.find(key);
    // A repeated equal demand changes nothing, which makes it cheap for views to state theirs
    // again.
    if (found != demands_.end() && found->second == demand) return;
    demands_.insert_or_assign(key, demand);
    reconcile();
}

void SystemStatsSampler::release(const std::string& key) {
    if (demands_.erase(key) == 0) return;
    reconcile();
}

void SystemStatsSampler::reconcile() {
    std::optional<Demand> wanted;
    for (const auto& [key, each] : demands_) {
        if (!wanted) {
            wanted = each;
            continue;
        }
        // The union of the parts at the shortest interval serves everyone: CPU every 2 seconds and
        // disk every 5 with history become both every 2 seconds with history.
        wanted = Demand(wanted->parts | each.parts, std::min(wanted->interval, each.interval),
                        wanted->keepsHistory || each.keepsHistory);
    }
    // When the merge is unchanged the timers keep running, so views that come and go do not shift
    // the rhythm of the samples.
    if (wanted == current_) return;

    const auto old = std::exchange(current_, wanted);
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (firstSample_) firstSample_->cancel();
    firstSample_.reset();
    // Results still under way belong to the old schedule, and apply drops them by this number.
    ++generation_;

    if (!wanted) {
        // The reset runs on the queue because the probe is not safe for concurrent use and a
        // collection may still be using it.
        queue_.async([probe = probe_] { probe->reset(); });
        return;
    }
    const auto added = old ? wanted->parts.subtracting(old->parts) : wanted->parts;
    // Makes the disk due at once, whatever its own slower interval says.
    if (!old || added.contains(SystemStatsParts::disk)) lastDiskTime_ = minusInfinity;
    clearStale(added);
    // This sample goes unrecorded. It shows memory, GPU and disk at once and gives CPU and network
    // a base; the delayed sample below can then give their first rates without waiting for a whole
    // interval.
    requestSample(false);

    std::weak_ptr<SystemStatsSampler> weak = weak_from_this();
    firstSample_ = platform::RunLoop::main().after(firstSampleDelay, [weak] {
        if (auto sampler = weak.lock()) sampler->requestSample(true);
    });
    timer_ = activity_.repeatingTimer(wanted->interval, std::nullopt, [weak] {
        if (auto sampler = weak.lock()) sampler->requestSample(true);
    });
}

// Newly wanted CPU and network values may be left from long ago, and their first fresh rate needs
// two readings. They are cleared so that old figures do not show meanwhile.
void SystemStatsSampler::clearStale(SystemStatsParts added) {
    if (demo_) return;
    const double now = uptime();
    const auto isStale = [&](SystemStatsParts member) {
        if (!added.contains(member)) return false;
        const auto read = lastRead_.find(member.rawValue);
        // A part that was never read has an infinite age and so counts as stale.
        return !(now - (read == lastRead_.end() ? minusInfinity : read->second) < standardStaleLimit);
    };
    Snapshot snapshot = *snapshot_;
    if (isStale(SystemStatsParts::cpu)) {
        snapshot.reading.cpu.reset();
        snapshot.reading.cpuUser.reset();
        snapshot.reading.cpuSystem.reset();
        snapshot.reading.cores.clear();
    }
    if (isStale(SystemStatsParts::network)) {
        snapshot.reading.down.reset();
        snapshot.reading.up.reset();
    }
    publishIfChanged(std::move(snapshot));
}

void SystemStatsSampler::requestSample(bool record) {
    assert(platform::RunLoop::isMainThread());
    if (!activity_.isActive() || !current_) return;
    const double now = uptime();
    const auto parts = current_->parts;
    // The disk has its own interval, counted from the last request rather than the last result, so
    // samples do not ask again while one is under way.
    const bool readDisk = parts.contains(SystemStatsParts::disk) && !(now - lastDiskTime_ < diskInterval);
    if (readDisk) lastDiskTime_ = now;
    const bool recorded = record && current_->keepsHistory;
    const double limit = staleLimit(current_->interval);
    std::weak_ptr<SystemStatsSampler> weak = weak_from_this();
    // The collection holds the probe, never the sampler: a sampler must not
    // end on its own queue.
    queue_.async([weak, probe = probe_, parts, now, readDisk, recorded, limit, generation = generation_] {
        Found found;
        if (parts.contains(SystemStatsParts::cpu)) found.cpu = probe->cpu(now, limit);
        if (parts.contains(SystemStatsParts::memory)) found.memory = probe->memory();
        if (parts.contains(SystemStatsParts::network)) found.network = probe->network(now, limit);
        if (parts.contains(SystemStatsParts::gpu)) found.gpu = probe->gpu();
        if (readDisk) found.disk = probe->disk();
        // Only the main run loop touches the sampler's state; the result is copied over, and is
        // lost if the sampler has ended by then.
        platform::RunLoop::main().async([weak, found, parts, now, recorded, generation] {
            if (auto sampler = weak.lock()) sampler->apply(found, parts, now, recorded, generation);
        });
    });
}

void SystemStatsSampler::apply(const Found& found, SystemStatsParts parts, double now, bool record,
                               std::int64_t generation) {
    if (generation != generation_) return;
    // Counted and dated even during a demo, although the demo's snapshot stays as it is.
    ++samplesTaken_;
    lastSampleDate_ = platform::Date::now();
    if (demo_) return;

    const std::pair<SystemStatsParts, bool> present[] = {{SystemStatsParts::cpu, found.cpu.has_value()},
                                                         {SystemStatsParts::memory, found.memory.has_value()},
                                                         {SystemStatsParts::network, found.network.has_value()},
                                                         {SystemStatsParts::gpu, found.gpu.has_value()},
                                                         {SystemStatsParts::disk, found.disk.has_value()}};
    for (const auto& [member, isPresent] : present) {
        // Only parts that gave a value count as read, so a failed reading does not make old
        // figures look recent to clearStale.
        if (isPresent) lastRead_[member.rawValue] = now;
    }

    // Starting from the published snapshot, a part without a reading this time keeps its last
    // value.
    Snapshot snapshot = *snapshot_;
    auto& reading = snapshot.reading;
    if (found.cpu) {
        reading.cpu = found.cpu->total;
        reading.cpuUser = found.cpu->user;
        reading.cpuSystem = found.cpu->system;
        reading.cores = found.cpu->cores;
    }
    if (found.memory) {
        reading.memoryUsed = found.memory->used;
        reading.memoryTotal = found.memory->total;
        reading.pressure = found.memory->pressure;
        reading.swapUsed = found.memory->swapUsed;
    }
    if (found.network) {
        reading.down = found.network->down;
        reading.up = found.network->up;
    }
    if (found.gpu) reading.gpu = found.gpu;
    if (found.disk) {
        reading.diskFree = found.disk->free;
        reading.diskTotal = found.disk->total;
    }

    // A sample that wanted CPU but got none, as when the counters were only primed, adds no point;
    // the next recorded one fills its place with a gap.
    if (record && current_ && !(parts.contains(SystemStatsParts::cpu) && !found.cpu)) {
        if (lastHistoryTime_) {
            // With an interval of 2 seconds and 6 seconds since the last point, 3 steps give 2
            // empty points before the new one. Taking the longer of the two intervals avoids a
            // false gap when the interval has just been shortened.
            const double steps =
                std::round((now - *lastHistoryTime_) / std::max(current_->interval, lastHistoryInterval_));
            // appendGap empties the history at its capacity or more.
            snapshot.history.appendGap(static_cast<std::int64_t>(std::min(steps - 1, double(historyCapacity_))));
        }
        snapshot.history.append(reading, parts);
        lastHistoryTime_ = now;
        lastHistoryInterval_ = current_->interval;
    }
    publishIfChanged(std::move(snapshot));
}

void SystemStatsSampler::publishIfChanged(Snapshot snapshot) {
    // Setting an equal snapshot is skipped, so a sample that changed nothing publishes nothing.
    if (snapshot == *snapshot_) return;
    snapshot_.set(std::move(snapshot));
}

void SystemStatsSampler::setDemo(std::optional<Snapshot> demo) {
    const bool had = demo_.has_value();
    demo_ = std::move(demo);
    if (demo_) {
        snapshot_.set(*demo_);
    } else if (had) {
        snapshot_.set(emptySnapshot());
        // The history is empty again, so the next point must not measure a gap from before the
        // demo.
        lastHistoryTime_.reset();
        lastDiskTime_ = minusInfinity;
    }
}

// The random part keeps two tokens from replacing each other's demand under one key.
SystemStatsDemandToken::SystemStatsDemandToken() : key_("view." + platform::UUID::random().uuidString()) {}

SystemStatsDemandToken::~SystemStatsDemandToken() {
    if (auto sampler = sampler_.lock()) {
        // The release goes through the main run loop, whichever thread ends the token. The closure
        // copies the key, as the token is gone by then, and holds the sampler until it has run.
        platform::RunLoop::main().async([sampler, key = key_] { sampler->release(key); });
    }
}

void SystemStatsDemandToken::set(const std::optional<SystemStatsSampler::Demand>& demand,
                                 const std::shared_ptr<SystemStatsSampler>& sampler) {
    const auto old = sampler_.lock();
    // A token has its demand with one sampler at a time, so changing samplers withdraws it from
    // the old one first.
    if (old && old != sampler) old->release(key_);
    sampler_ = sampler;
    if (!sampler) return;
    if (demand)
        sampler->demand(key_, *demand);
    else
        sampler->release(key_);
}

SystemStatsDemandModifier::SystemStatsDemandModifier(SystemStatsSampler::Demand demand, bool active,
                                                     std::shared_ptr<SystemStatsSampler> sampler)
    : demand_(demand), active_(active), sampler_(sampler ? std::move(sampler) : SystemStatsSampler::shared()) {}

void SystemStatsDemandModifier::setActive(bool active) {
    // Without a change there is nothing to pass on; the sampler would ignore an equal demand
    // anyway.
    if (active == active_) return;
    active_ = active;
    refresh();
}

void SystemStatsDemandModifier::setDemand(const SystemStatsSampler::Demand& demand) {
    if (demand == demand_) return;
    demand_ = demand;
    refresh();
}

void SystemStatsDemandModifier::setOnScreen(bool onScreen) {
    onScreen_ = onScreen;
    refresh();
}

void SystemStatsDemandModifier::refresh() {
    // The demand stands only while the view is both on screen and active; otherwise the token
    // releases its key, and the last release stops the sampling.
    token_.set(onScreen_ && active_ ? std::optional(demand_) : std::nullopt, sampler_);
}

}  // namespace pellucor::kit
