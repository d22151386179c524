/*
 * Runs queued blocks and due timers on whichever thread drives the loop, while other threads add
 * work under one mutex. Handles hold the loop's core weakly, and a timer's state is shared between
 * its handle and a map ordered by due time. Adding work signals a condition variable; `run` and
 * `runUntil` alternate between `runPass`, which takes work out and calls it with the mutex
 * released, and `waitForWork`, which sleeps until a block, timer, wake or stop needs attention.
 * Due times are uptimes of the loop's clock, so dates are converted on the way in and out.
 */
#include "platform/foundation/run_loop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace pellucor::platform {
namespace detail {

// Equal due times fire in scheduling order: {5, 7} comes before {5, 8}. The sequence also keeps
// keys distinct, so one timer cannot displace another in the map.
struct TimerKey {
    double due;
    uint64_t sequence;
    bool operator<(const TimerKey& other) const {
        return due < other.due || (due == other.due && sequence < other.sequence);
    }
};

struct TimerState {
    Block block;
    double interval = 0;  // 0: one-shot
    double tolerance = 0;
    // Guarded by the core's mutex.
    TimerKey key{};
    // True exactly while the timer is in the core's map under `key`; `schedule` and `unschedule`
    // change both together.
    bool scheduled = false;
    bool cancelled = false;
};

struct RunLoopCore {
    explicit RunLoopCore(Clock& c) : clock(c) {}

    Clock& clock;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> blocks;
    std::map<TimerKey, std::shared_ptr<TimerState>> timers;
    uint64_t nextSequence = 1;
    bool stopRequested = false;
    // Remembers a wake that arrives while nobody is waiting, so the next wait returns at once
    // instead of missing it.
    bool woken = false;
    int running = 0;
    VirtualClock::ListenerID listener = 0;

    // Caller holds the mutex.
    void schedule(const std::shared_ptr<TimerState>& timer, double due) {
        // The old entry is found by its old key, so it has to go before the key is overwritten.
        if (timer->scheduled) timers.erase(timer->key);
        timer->key = {due, nextSequence++};
        timer->scheduled = true;
        timers.emplace(timer->key, timer);
        changed.notify_all();
    }

    void unschedule(TimerState& timer) {
        if (timer.scheduled) timers.erase(timer.key);
        timer.scheduled = false;
        changed.notify_all();
    }

    // Takes the mutex itself, unlike `schedule` and `unschedule`, so a caller already holding it
    // would deadlock.
    void notify() {
        std::lock_guard lock(mutex);
        woken = true;
        changed.notify_all();
    }
};

}  // namespace detail

namespace {

thread_local RunLoop* runningLoop = nullptr;

struct MainLoopSlot {
    std::mutex mutex;
    std::shared_ptr<RunLoop> loop;
    // Mirrors `loop` so that `main` can skip the mutex once a loop exists; written only with the
    // mutex held.
    std::atomic<RunLoop*> fast{nullptr};
};

MainLoopSlot& mainSlot() {
    // Never destroyed: threads may still post to the main loop during exit.
    static auto* slot = new MainLoopSlot;
    return *slot;
}

class CurrentLoop {
  public:
    explicit CurrentLoop(RunLoop* loop) : previous_(runningLoop) { runningLoop = loop; }
    ~CurrentLoop() { runningLoop = previous_; }

  private:
    RunLoop* previous_;
};

}  // namespace

// ---- WorkItem and Timer ----

namespace detail {

ScheduledHandle::ScheduledHandle(std::shared_ptr<TimerState> state, std::weak_ptr<RunLoopCore> core)
    : state_(std::move(state)), core_(std::move(core)) {}

void ScheduledHandle::unschedule() {
    auto core = state_ ? core_.lock() : nullptr;
    if (!core) return;
    std::lock_guard lock(core->mutex);
    // A one-shot that has started is already off the map, so cancelling it then leaves `cancelled`
    // false. A repeating timer is rescheduled before its tick runs, so it can be stopped from
    // inside the tick.
    if (!state_->scheduled) return;
    state_->cancelled = true;
    core->unschedule(*state_);
}

bool ScheduledHandle::isScheduled() const {
    auto core = state_ ? core_.lock() : nullptr;
    if (!core) return false;
    std::lock_guard lock(core->mutex);
    return state_->scheduled;
}

bool ScheduledHandle::wasCancelled() const {
    auto core = state_ ? core_.lock() : nullptr;
    // Only `unschedule` sets the flag, and it needs a live core, so the value is final here and
    // needs no lock.
    if (!core) return state_ && state_->cancelled;
    std::lock_guard lock(core->mutex);
    return state_->cancelled;
}

}  // namespace detail

double Timer::interval() const { return state_ ? state_->interval : 0; }
double Timer::tolerance() const { return state_ ? state_->tolerance : 0; }

Date Timer::fireDate() const {
    if (!state_) return Date::distantFuture();
    auto core = core_.lock();
    if (!core) return Date::distantFuture();
    std::lock_guard lock(core->mutex);
    if (!state_->scheduled) return Date::distantFuture();
    // Turns the due uptime back into a date: due at 105 with uptime 100 gives five seconds from
    // now.
    return core->clock.now() + (state_->key.due - core->clock.uptime());
}

void Timer::setFireDate(Date date) {
    if (!state_) return;
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    if (!state_->scheduled) return;
    // A date that is not a number means the next pass, as in `at`; a NaN key
    // would break the timer map's ordering.
    double delay = date - core->clock.now();
    if (std::isnan(delay)) delay = 0;
    // A past date gives a due time before now, which the next pass takes. A repeating timer counts
    // later fires from this new time: moved to 97 at uptime 100 with interval 10, it is next due
    // at 107.
    core->schedule(state_, core->clock.uptime() + delay);
}

// ---- RunLoop ----

RunLoop::RunLoop(Clock& clock) : core_(std::make_shared<detail::RunLoopCore>(clock)) {
    if (auto* virtualClock = dynamic_cast<VirtualClock*>(&clock)) {
        std::weak_ptr<detail::RunLoopCore> weak = core_;
        // A wait on a virtual clock sets no timeout for timers, so the clock's listener has to
        // wake it. The weak pointer keeps the clock from holding the core alive.
        core_->listener = virtualClock->addListener([weak] {
            if (auto core = weak.lock()) core->notify();
        });
    }
}

RunLoop::~RunLoop() {
    if (auto* virtualClock = dynamic_cast<VirtualClock*>(&core_->clock)) virtualClock->removeListener(core_->listener);
}

RunLoop& RunLoop::main() {
    auto& slot = mainSlot();
    if (auto* loop = slot.fast.load()) return *loop;
    std::lock_guard lock(slot.mutex);
    if (!slot.loop) {
        slot.loop = std::make_shared<RunLoop>(Clock::real());
        slot.fast.store(slot.loop.get());
    }
    return *slot.loop;
}

std::shared_ptr<RunLoop> RunLoop::exchangeMain(std::shared_ptr<RunLoop> loop) {
    auto& slot = mainSlot();
    std::lock_guard lock(slot.mutex);
    if (!loop) loop = std::make_shared<RunLoop>(Clock::real());
    Clock::installCurrent(loop->clock());
    slot.fast.store(loop.get());
    std::swap(slot.loop, loop);
    // After the swap this is the old loop, or null if none was made; references from `main` stay
    // valid only while it has an owner.
    return loop;
}

RunLoop* RunLoop::current() {
    if (runningLoop) return runningLoop;
    return isMainThread() ? &main() : nullptr;
}

bool RunLoop::isMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

Clock& RunLoop::clock() const { return core_->clock; }

void RunLoop::async(Block block) {
    if (!block) return;
    std::lock_guard lock(core_->mutex);
    core_->blocks.push_back(std::move(block));
    core_->changed.notify_all();
}

WorkItem RunLoop::after(double seconds, Block block) {
    auto state = std::make_shared<detail::TimerState>();
    state->block = std::move(block);
    std::lock_guard lock(core_->mutex);
    // Infinity becomes a far-off finite delay; negative values and NaN become zero, since a NaN
    // key would break the map's ordering.
    const double delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : (seconds > 0 ? 1e300 : 0.0);
    core_->schedule(state, core_->clock.uptime() + delay);
    return WorkItem(state, core_);
}

Timer RunLoop::every(double interval, double tolerance, Block tick) {
    auto state = std::make_shared<detail::TimerState>();
    state->block = std::move(tick);
    // Must stay above zero, because `runPass` takes zero to mean one-shot. NaN fails both
    // comparisons and gets the short interval.
    state->interval = interval > 0 && std::isfinite(interval) ? interval : (interval > 0 ? 1e300 : 0.0001);
    state->tolerance = (tolerance > 0 ? tolerance : 0.0);
    std::lock_guard lock(core_->mutex);
    core_->schedule(state, core_->clock.uptime() + state->interval);
    return Timer(state, core_);
}

Timer RunLoop::at(Date date, double tolerance, Block fire) {
    auto state = std::make_shared<detail::TimerState>();
    state->block = std::move(fire);
    state->tolerance = (tolerance > 0 ? tolerance : 0.0);
    std::lock_guard lock(core_->mutex);
    double delay = date - core_->clock.now();
    if (!(delay > 0)) delay = 0;  // also catches NaN
    core_->schedule(state, core_->clock.uptime() + delay);
    return Timer(state, core_);
}

void RunLoop::wake() { core_->notify(); }

size_t RunLoop::runPass() {
    CurrentLoop current(this);
    auto& core = *core_;
    std::deque<Block> blocks;
    {
        std::lock_guard lock(core.mutex);
        // Taking the whole queue lets blocks run without the mutex, and what they hand over lands
        // in the emptied queue for the next pass.
        blocks.swap(core.blocks);
    }
    size_t ran = 0;
    for (auto& block : blocks) {
        {
            std::lock_guard lock(core.mutex);
            if (core.stopRequested) {
                // Keep what did not run for the next run.
                core.blocks.insert(core.blocks.begin(), std::make_move_iterator(blocks.begin() + ran),
                                   std::make_move_iterator(blocks.end()));
                return ran;
            }
        }
        block();
        ++ran;
    }

    // Timers due now, earliest first. A timer scheduled by one of them for
    // "now" runs in a later pass, so a pass always ends.
    const double now = core.clock.uptime();
    // Timers scheduled from here on get this sequence or higher, which is how the loop below tells
    // them from those that were already waiting.
    const uint64_t passSequence = [&] {
        std::lock_guard lock(core.mutex);
        return core.nextSequence;
    }();
    for (;;) {
        Block block;
        {
            std::lock_guard lock(core.mutex);
            if (core.stopRequested) break;
            auto due = core.timers.begin();
            while (due != core.timers.end() && due->first.due <= now && due->first.sequence >= passSequence)
                ++due;
            if (due == core.timers.end() || due->first.due > now) break;
            auto timer = due->second;
            const double dueAt = due->first.due;
            if (timer->interval > 0) {
                // Keep the period; skip fires that were missed.
                double next = dueAt + timer->interval;
                // Due at 10 with interval 5 and now 23: 15 has passed, so floor(13 / 5) + 1 = 3
                // periods give 25, dropping the fires at 15 and 20.
                if (next <= now) next = dueAt + timer->interval * (std::floor((now - dueAt) / timer->interval) + 1);
                // Rounding can leave the result at or before now; the period then restarts from
                // now.
                if (next <= now) next = now + timer->interval;
                core.schedule(timer, next);
                block = timer->block;  // the timer may be invalidated while it runs
            } else {
                core.unschedule(*timer);
                block = std::move(timer->block);
            }
        }
        block();
        ++ran;
    }
    return ran;
}

size_t RunLoop::drain() {
    // A block that keeps handing itself over would never let this end.
    constexpr size_t limit = 1'000'000;
    size_t total = 0;
    while (total < limit) {
        const size_t ran = runPass();
        if (ran == 0) break;
        total += ran;
    }
    return total;
}

std::optional<double> RunLoop::nextDueUptime() const {
    std::lock_guard lock(core_->mutex);
    if (core_->timers.empty()) return std::nullopt;
    return core_->timers.begin()->first.due;
}

namespace {

// Waits, with the core's mutex held by `lock`, until there is something to do.
// Returns false when the real deadline passed first.
bool waitForWork(detail::RunLoopCore& core, std::unique_lock<std::mutex>& lock,
                 std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (;;) {
        if (core.stopRequested || !core.blocks.empty() || core.woken) {
            core.woken = false;
            return true;
        }
        std::optional<double> next;
        if (!core.timers.empty()) next = core.timers.begin()->first.due;
        const double now = core.clock.uptime();
        if (next && *next <= now) return true;

        auto until = deadline;
        // Real time says nothing about a virtual timer, so only the caller's deadline limits that
        // wait.
        if (next && !core.clock.isVirtual()) {
            // Capped at a million seconds, since a delay such as 1e300 would overflow the clock's
            // integer duration; waking early just goes round the loop again.
            const auto timerAt =
                std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(std::min(*next - now, 1e6)));
            if (!until || timerAt < *until) until = timerAt;
        }
        if (until) {
            if (core.changed.wait_until(lock, *until) == std::cv_status::timeout) {
                if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
            }
        } else {
            core.changed.wait(lock);
        }
    }
}

}  // namespace

void RunLoop::run() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopRequested = false;
        ++core_->running;
    }
    for (;;) {
        runPass();
        std::unique_lock lock(core_->mutex);
        if (core_->stopRequested) break;
        waitForWork(*core_, lock, std::nullopt);
        if (core_->stopRequested) break;
    }
    std::lock_guard lock(core_->mutex);
    // Using up the stop here means it ends the innermost run and an outer one carries on.
    core_->stopRequested = false;
    --core_->running;
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    {
        std::lock_guard lock(core_->mutex);
        ++core_->running;
    }
    bool result = false;
    for (;;) {
        // One pass at a time: a source that keeps handing over work (a
        // helper that floods) must not hold the check or the deadline off.
        const bool ran = runPass() > 0;
        // Checked after the pass, so work already queued gets a chance even with a zero timeout.
        if (done()) {
            result = true;
            break;
        }
        std::unique_lock lock(core_->mutex);
        if (core_->stopRequested || std::chrono::steady_clock::now() >= deadline) break;
        if (ran) continue;
        if (!waitForWork(*core_, lock, deadline) || core_->stopRequested) break;
    }
    std::lock_guard lock(core_->mutex);
    core_->stopRequested = false;
    --core_->running;
    return result || done();
}

void RunLoop::stop() {
    std::lock_guard lock(core_->mutex);
    if (core_->running == 0) return;  // like the platform: no effect on a loop that is not running
    core_->stopRequested = true;
    core_->changed.notify_all();
}

bool RunLoop::isRunning() const {
    std::lock_guard lock(core_->mutex);
    return core_->running > 0;
}

}  // namespace pellucor::platform
