// A local servers scan with 200 listening sockets of our own, against lsof
// alone; and one container list of 1,000 containers read.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/containers/engine_container.h"
#include "kit/dev/servers/local_listener.h"
#include "kit/dev/servers/local_server_scan.h"

using namespace pellucor::kit;

namespace {

// Holds the listening sockets open for as long as the object lives. Each scan benchmark declares
// one before its loop, so neither opening nor closing the sockets is timed.
struct Listeners {
    Listeners() {
        for (int i = 0; i < 200; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            // The zeroed address leaves the port at 0, so the kernel gives each socket a free port
            // of its own and the 200 do not collide.
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0)
                fds.push_back(fd);
        }
    }
    ~Listeners() {
        for (int fd : fds)
            ::close(fd);
    }
    std::vector<int> fds;
};

void LocalServersScan(benchmark::State& state) {
    Listeners listeners;
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalServerScan::runLsof());
}
BENCHMARK(LocalServersScan)->Unit(benchmark::kMillisecond);

void LsofAlone(benchmark::State& state) {
    Listeners listeners;
    // The executable is looked up once, outside the timing. Candidates, arguments and timeout all
    // come from LocalListeners, so this baseline follows any change made to them there.
    const auto lsof = DevTool::firstExecutable(
        {std::begin(LocalListeners::lsofCandidates), std::end(LocalListeners::lsofCandidates)});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DevTool::run(*lsof, {std::begin(LocalListeners::lsofArguments), std::end(LocalListeners::lsofArguments)},
                         std::nullopt, std::nullopt, LocalListeners::lsofTimeout));
}
BENCHMARK(LsofAlone)->Unit(benchmark::kMillisecond);

// Runs over the same set of sockets as the two lsof cases, so the three times can be compared
// directly.
void NativeScan(benchmark::State& state) {
    Listeners listeners;
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalServerScan::native());
}
BENCHMARK(NativeScan)->Unit(benchmark::kMillisecond);

void ContainerListParse(benchmark::State& state) {
    // The body is built once, before the timing. Container 0 gets Id 1000000000000 and public port
    // 10000, container 999 ends in 999 and gets port 10999. The raw strings need their j delimiter
    // because the status text holds a parenthesis followed by a quote, which would end a plain raw
    // string early.
    std::string body = "[";
    for (int i = 0; i < 1000; ++i)
        body += std::string(i ? "," : "") + R"j({"Id":")j" + std::to_string(1000000000000 + i) +
                R"j(","Names":["/service-)j" + std::to_string(i) +
                R"j("],"Image":"registry.local:5000/team/app:1.2","State":"running","Status":"Up 2 hours (healthy)",)j"
                R"j("Ports":[{"IP":"0.0.0.0","PrivatePort":80,"PublicPort":)j" +
                std::to_string(10000 + i) + R"j(,"Type":"tcp"}],"Labels":{"com.docker.compose.project":"shop"}})j";
    body += "]";
    for (auto _ : state)
        benchmark::DoNotOptimize(containersFromEngineJSON(body));
}
BENCHMARK(ContainerListParse)->Unit(benchmark::kMillisecond);

}  // namespace
