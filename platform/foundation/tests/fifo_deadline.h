#pragma once

// A deadline for work that could block opening a FIFO: the work runs on a
// thread of its own; when it is still running at the deadline the test has
// failed, and the FIFOs it may be stuck on are opened and closed again until
// it lets go, so a fault fails the test instead of hanging it.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pellucor::platform::testing {

template <typename Work>
bool finishesBeforeDeadline(Work&& work, const std::vector<std::string>& fifos,
                            std::chrono::seconds deadline = std::chrono::seconds(10)) {
    std::promise<void> finished;
    auto done = finished.get_future();
    std::thread worker([&work, finished = std::move(finished)]() mutable {
        work();
        finished.set_value();
    });
    const bool inTime = done.wait_for(deadline) == std::future_status::ready;
    // A reader blocked opening a FIFO is let go once the FIFO has been opened
    // for writing; reading it then ends at once.
    for (int round = 0; !inTime && done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++round) {
        if (round == 1000) {
            std::fputs("work still blocked after its FIFOs were opened\n", stderr);
            std::abort();
        }
        for (const auto& fifo : fifos) {
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    worker.join();
    return inTime;
}

}  // namespace pellucor::platform::testing
