// What a subreaper pays for a child's sleeping descendants: this process's
// CPU time over real time while they sleep, as a share of one core.

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>

#include "platform/foundation/process.h"

namespace {

using namespace pellucor::platform;

double processSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The monotonic clock keeps a change of the system's time out of the measured span.
double realSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void SleepingDescendants(benchmark::State& state) {
    becomeChildSubreaper();
    const auto count = std::to_string(state.range(0));
    ProcessOptions options;
    options.executable = "/bin/sh";
    // The shell prints ready only after starting every sleeper, then waits and so remains their
    // parent. A count of 0 skips the loop and gives the baseline.
    options.arguments = {"sh", "-c",
                         "i=0; while [ $i -lt " + count + " ]; do sleep 600 & i=$((i+1)); done; echo ready; wait"};
    options.standardOutput = ProcessStream::pipe();
    // A group of its own lets kill with the negative pid reach the shell and its sleepers
    // together.
    options.grouping = ProcessOptions::Grouping::processGroup;
    auto child = ChildProcess::spawn(options);
    if (!child) {
        state.SkipWithError("cannot start sh");
        return;
    }
    char ready[6] = {};
    pollfd line{child->standardOutput(), POLLIN, 0};
    // poll gives 0 after 120 seconds of silence, and read gives 0 if the shell closed its output;
    // both end the run.
    if (::poll(&line, 1, 120'000) != 1 || ::read(child->standardOutput(), ready, sizeof ready) <= 0) {
        state.SkipWithError("the sleepers did not start");
        ::kill(-child->pid(), SIGKILL);
        child->wait();
        return;
    }
    double busy = 0, spent = 0;
    for (auto _ : state) {
        const double cpu = processSeconds(), real = realSeconds();
        ::poll(nullptr, 0, 1000);
        busy += processSeconds() - cpu;
        spent += realSeconds() - real;
    }
    // Sums over all rounds: 0.03 s busy in 3 s is 1 percent.
    state.counters["core_percent"] = 100 * busy / spent;
    ::kill(-child->pid(), SIGKILL);
    child->wait();
}

}  // namespace

// The count is fixed because rounds are normally added until enough CPU time is spent, and these
// rounds mostly sleep.
BENCHMARK(SleepingDescendants)->Arg(0)->Arg(200)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);
