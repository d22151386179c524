#include "platform/foundation/system_clock_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <thread>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::platform {

namespace {

// A wall-clock timer far in the future, cancelled by any setting of it.
bool arm(int timer) {
    itimerspec far{};
    far.it_value.tv_sec = INT_MAX;
    return ::timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

}  // namespace

struct SystemClockWatch::State {
    int timer = -1;
    int stop = -1;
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
            if (::read(timer, &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
                RunLoop::main().async(
                    [] { NotificationCenter::defaultCenter().post(systemClockDidChangeNotification); });
            }
            if (!arm(timer)) return;
        }
    }
};

SystemClockWatch::SystemClockWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
SystemClockWatch::~SystemClockWatch() = default;

std::unique_ptr<SystemClockWatch> SystemClockWatch::start() {
    auto state = std::make_unique<State>();
    state->timer = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    state->stop = ::eventfd(0, EFD_CLOEXEC);
    if (state->timer < 0 || state->stop < 0 || !arm(state->timer)) return nullptr;
    State* watched = state.get();
    state->thread = std::thread([watched] { watched->watch(); });
    return std::unique_ptr<SystemClockWatch>(new SystemClockWatch(std::move(state)));
}

}  // namespace pellucor::platform
