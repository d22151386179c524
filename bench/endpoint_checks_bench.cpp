// The endpoint checks against 100 loopback addresses: all started together,
// as the watch starts every due address, against the same 100 checked one
// after another. The server answers each request 20 ms late, as a real
// service would take a little while, so the figures show what running them
// side by side saves.
//
//     build/bench/endpoint_checks_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "kit/dev/endpoints/endpoint_prober.h"
#include "kit/dev/endpoints/tests/loopback_http_server.h"
#include "platform/foundation/run_loop.h"

using namespace pellucor;
using namespace pellucor::kit;

namespace {

constexpr int addressCount = 100;

LoopbackHttpServer& server() {
    static LoopbackHttpServer instance([](const LoopbackHttpServer::Request&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return LoopbackHttpServer::Response{200};
    });
    return instance;
}

// Checks the addresses in groups of `together`, each group's checks
// started at once, and waits for every one.
void checkAll(int together) {
    for (int start = 0; start < addressCount; start += together) {
        int done = 0;
        const int group = std::min(together, addressCount - start);
        for (int index = start; index < start + group; ++index)
            EndpointProber::check(server().url("/health/" + std::to_string(index)), false, true,
                                  [&](EndpointCheckResult, bool) { ++done; });
        if (!platform::RunLoop::main().runUntil([&] { return done == group; }, std::chrono::seconds(60))) std::abort();
    }
}

void HundredTogether(benchmark::State& state) {
    for (auto _ : state)
        checkAll(addressCount);
    state.counters["checks"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * addressCount, benchmark::Counter::kIsRate);
}
BENCHMARK(HundredTogether)->Unit(benchmark::kMillisecond)->UseRealTime();

void HundredOneByOne(benchmark::State& state) {
    for (auto _ : state)
        checkAll(1);
    state.counters["checks"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * addressCount, benchmark::Counter::kIsRate);
}
BENCHMARK(HundredOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
