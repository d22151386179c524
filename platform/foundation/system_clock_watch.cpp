#include "platform/foundation/system_clock_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <thread>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::platform {

namespace {

// A wall-clock timer at `expiry` (seconds since 1970), cancelled by any
// setting of the clock.
bool armClockTimer(int timer, std::time_t expiry) {
    itimerspec far{};
    far.it_value.tv_sec = expiry;
    return ::timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

// An expiry that came without a setting of the clock (one that lies behind
// it, as 32-bit seconds do past 2038, or a clock shifted under us): the next
// lies this far from now, so the watch idles instead of waking at once.
constexpr std::time_t clockTimerSpan = std::time_t{100} * 366 * 24 * 3600;

std::time_t clockTimerExpiryFromNow() {
    const std::time_t now = std::time(nullptr);
    return now > std::numeric_limits<std::time_t>::max() - clockTimerSpan ? std::numeric_limits<std::time_t>::max()
                                                                          : now + clockTimerSpan;
}

}  // namespace

struct SystemClockWatch::State {
    int timer = -1;
    int stop = -1;
    std::atomic<std::uint64_t> expiries{0};
    std::thread thread;

    ~State() {
        if (thread.joinable()) {
            const std::uint64_t one = 1;
            (void)!::write(stop, &one, sizeof one);
            thread.join();
        }
        if (timer >= 0) ::close(timer);
        if (stop >= 0) ::close(stop);
    }

    void watch() {
        pollfd waiting[2] = {{timer, POLLIN, 0}, {stop, POLLIN, 0}};
        while (true) {
            if (::poll(waiting, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (waiting[1].revents) return;
            std::uint64_t expirations = 0;
            const ssize_t read = ::read(timer, &expirations, sizeof expirations);
            if (read < 0 && errno == ECANCELED) {
                RunLoop::main().async(
                    [] { NotificationCenter::defaultCenter().post(systemClockDidChangeNotification); });
                if (!armClockTimer(timer, farthestExpiry)) return;
            } else if (read > 0) {
                expiries.fetch_add(1);
                if (!armClockTimer(timer, clockTimerExpiryFromNow())) return;
            }
        }
    }
};

SystemClockWatch::SystemClockWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
SystemClockWatch::~SystemClockWatch() = default;

std::uint64_t SystemClockWatch::expiries() const { return state_->expiries.load(); }

std::unique_ptr<SystemClockWatch> SystemClockWatch::start(std::time_t firstExpiry) {
    auto state = std::make_unique<State>();
    state->timer = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    state->stop = ::eventfd(0, EFD_CLOEXEC);
    if (state->timer < 0 || state->stop < 0 || !armClockTimer(state->timer, firstExpiry)) return nullptr;
    State* watched = state.get();
    // Without a thread nothing watches the clock, as when the timer cannot be had.
    auto thread = startThread([watched] { watched->watch(); });
    if (!thread) return nullptr;
    state->thread = std::move(*thread);
    return std::unique_ptr<SystemClockWatch>(new SystemClockWatch(std::move(state)));
}

}  // namespace pellucor::platform
