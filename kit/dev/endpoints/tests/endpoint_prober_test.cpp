#include "kit/dev/endpoints/endpoint_prober.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "loopback_http_server.h"
#include "platform/foundation/tests/thread_limit.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

struct Checked {
    std::optional<EndpointCheckResult> result;
    bool usedGET = false;
};

class EndpointProberTest : public ::testing::Test {
  protected:
    Checked check(const std::string& url, bool useGET, bool retry, EndpointProber::Probe probe = {}) {
        Checked checked;
        EndpointProber::check(
            url, useGET, retry,
            [&](EndpointCheckResult result, bool usedGET) {
                checked.result = result;
                checked.usedGET = usedGET;
            },
            std::move(probe));
        EXPECT_TRUE(loop.runUntil([&] { return checked.result.has_value(); }, std::chrono::seconds(30)));
        return checked;
    }
    platform::VirtualMainLoop loop;
};

TEST_F(EndpointProberTest, FallsBackToGetWhereHeadIsRefused) {
    struct Case {
        int head, get;
        bool useGET;
        int status;
        bool usedGET;
        int requests;
    };
    const Case cases[] = {
        {200, 0, false, 200, false, 1},  {405, 200, false, 200, true, 2},  {404, 404, false, 404, false, 2},
        {501, 501, false, 501, true, 2}, {401, 401, false, 401, false, 2}, {0, 404, true, 404, true, 1},
        {500, 0, false, 500, false, 1},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server([&](const Request& request) {
            return Response{request.method == "HEAD" ? c.head : c.get, {}, "body that is never read"};
        });
        auto checked = check(server.url("/health"), c.useGET, true);
        ASSERT_TRUE(checked.result->status) << c.head;
        EXPECT_EQ(*checked.result->status, c.status);
        EXPECT_TRUE(checked.result->latency);
        EXPECT_FALSE(checked.result->failure);
        EXPECT_EQ(checked.usedGET, c.usedGET) << c.head << " " << c.get;
        EXPECT_EQ(server.requests().size(), static_cast<size_t>(c.requests)) << c.head;
    }
}

TEST_F(EndpointProberTest, FollowsFiveRedirectsAndAnswersWithTheSixth) {
    LoopbackHttpServer server([](const Request& request) {
        if (request.target == "/final") return Response{204};
        return Response{302, {{"Location", "/loop"}}};
    });
    auto outcome = EndpointProber::probe(server.url("/start"), "HEAD");
    EXPECT_EQ(outcome.status, 302);
    EXPECT_EQ(server.requests().size(), 6u);
    EXPECT_TRUE(EndpointCheckResult({{}, outcome.status, outcome.latency, outcome.failure}).isUp());

    LoopbackHttpServer shortChain([](const Request& request) {
        if (request.target == "/final") return Response{204};
        return Response{301, {{"Location", "/final"}}};
    });
    EXPECT_EQ(EndpointProber::probe(shortChain.url("/start"), "GET").status, 204);
}

TEST_F(EndpointProberTest, SendsNoCredentialOfAnyKind) {
    LoopbackHttpServer server([](const Request&) {
        return Response{401, {{"WWW-Authenticate", "Basic realm=\"x\""}, {"Set-Cookie", "id=1"}}};
    });
    const std::string withUser = "http://ada:secret@127.0.0.1:" + std::to_string(server.port) + "/private";
    auto checked = check(withUser, false, false);
    EXPECT_EQ(checked.result->status, 401);
    EXPECT_TRUE(checked.result->isUp());
    for (const auto& request : server.requests()) {
        EXPECT_FALSE(request.headers.contains("authorization"));
        EXPECT_FALSE(request.headers.contains("cookie"));
        EXPECT_EQ(request.target, "/private");
    }
}

TEST_F(EndpointProberTest, RefusedConnectionsGetOneMoreTryTwoSecondsLater) {
    int closed = 0;
    {
        LoopbackHttpServer gone([](const Request&) { return Response{}; });
        closed = gone.port;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(closed) + "/";
    std::atomic<int> probes = 0;
    auto counting = [&](const std::string& address, const std::string& method) {
        ++probes;
        return EndpointProber::probe(address, method);
    };
    std::optional<EndpointCheckResult> result;
    EndpointProber::check(
        url, false, true, [&](auto checked, bool) { result = checked; }, counting);
    ASSERT_TRUE(loop.runUntil([&] { return loop.loop().nextDueUptime().has_value(); }));
    EXPECT_EQ(probes, 1);
    loop.advance(1.9);
    EXPECT_EQ(probes, 1);
    loop.advance(0.1);
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(result->failure, EndpointCheckFailure::refused);
    EXPECT_FALSE(result->status);

    probes = 0;
    auto once = check(url, false, false, counting);
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(once.result->failure, EndpointCheckFailure::refused);
}

TEST_F(EndpointProberTest, StallsTimeOutAndUntrustedCertificatesFail) {
    LoopbackHttpServer stalling([](const Request&) { return Response{.stall = true}; });
    std::atomic<int> probes = 0;
    auto checked = check(stalling.url(), false, true, [&](const std::string& url, const std::string& method) {
        ++probes;
        return EndpointProber::probe(url, method, 0.3);
    });
    EXPECT_EQ(checked.result->failure, EndpointCheckFailure::timedOut);
    EXPECT_EQ(probes, 1);  // a time-out is never tried again

    LoopbackHttpServer secure([](const Request&) { return Response{200}; }, true);
    EXPECT_EQ(EndpointProber::probe(secure.url(), "HEAD").failure, EndpointCheckFailure::insecure);
    EXPECT_TRUE(secure.requests().empty());
    EXPECT_EQ(EndpointProber::probe("ftp://127.0.0.1/", "HEAD").failure, EndpointCheckFailure::other);
}

// An answer that is no HTTP answer is a bad response, never tried again;
// a connection closed before any answer is lost, and is.
TEST_F(EndpointProberTest, AnswersThatAreNotHttpAreBadResponses) {
    struct Case {
        const char* name;
        std::string raw;
        EndpointCheckFailure failure;
        size_t requests;
    };
    const Case cases[] = {
        {"four-digit status", "HTTP/1.1 1000 Answer\r\n\r\n", EndpointCheckFailure::badResponse, 1},
        {"status below 100", "HTTP/1.1 099 Answer\r\n\r\n", EndpointCheckFailure::badResponse, 1},
        {"status of letters", "HTTP/1.1 2xx Answer\r\n\r\n", EndpointCheckFailure::badResponse, 1},
        {"no status line", "garbage\r\n\r\n", EndpointCheckFailure::badResponse, 1},
        {"2 MB header", "HTTP/1.1 200 Answer\r\nX-Big: " + std::string(2 << 20, 'a') + "\r\n\r\n",
         EndpointCheckFailure::badResponse, 1},
        {"status line then close", "HTTP/1.1 200 Answer\r\n", EndpointCheckFailure::badResponse, 1},
        {"nothing", "", EndpointCheckFailure::lost, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](const Request&) { return Response{.raw = c.raw}; });
        std::optional<EndpointCheckResult> result;
        EndpointProber::check(server.url(), false, true, [&](EndpointCheckResult checked, bool) { result = checked; });
        ASSERT_TRUE(loop.runUntil([&] { return result || loop.loop().nextDueUptime(); }));
        if (!result) {  // the second chance, two seconds on
            loop.advance(EndpointProber::retryDelay);
            ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
        }
        EXPECT_EQ(result->failure, c.failure);
        EXPECT_FALSE(result->status);
        EXPECT_EQ(server.requests().size(), c.requests);
    }
}

// At the end of a run a stalled probe is cut short and its thread waited
// for, well before its own time-out, so no probe outlives the process's
// exit; the probes after it run as before.
TEST_F(EndpointProberTest, EndingTheProbesCutsShortOneUnderWay) {
    LoopbackHttpServer stalling([](const Request&) { return Response{.stall = true}; });
    std::optional<EndpointCheckResult> result;
    EndpointProber::check(stalling.url(), false, false, [&](EndpointCheckResult checked, bool) { result = checked; });
    // The probe's thread posts nothing while it waits: watched here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (stalling.requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE(stalling.requests().empty());
    EXPECT_TRUE(EndpointProber::endProbes(EndpointProber::timeout / 2));
    EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(result->failure, EndpointCheckFailure::other);

    LoopbackHttpServer answering([](const Request&) { return Response{200}; });
    EXPECT_EQ(check(answering.url(), false, false).result->status, 200);
}

// The threads this process runs, counted by the system.
int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
    return -1;
}

// However many addresses are checked at once, a few threads probe them,
// each probe waiting its turn, and every check ends.
TEST_F(EndpointProberTest, ProbesRunAFewThreadsAtATime) {
    constexpr int checks = 3 * EndpointProber::threadLimit;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    auto held = [&](const std::string&, const std::string&) {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
        return EndpointProber::Outcome{204, 0.001, std::nullopt};
    };
    const int before = threadCount();
    int finished = 0;
    for (int i = 0; i < checks; ++i)
        EndpointProber::check(
            "http://127.0.0.1/" + std::to_string(i), true, false, [&](EndpointCheckResult, bool) { ++finished; }, held);
    EXPECT_LE(threadCount() - before, EndpointProber::threadLimit);
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    opened.notify_all();
    EXPECT_TRUE(loop.runUntil([&] { return finished == checks; }, std::chrono::seconds(30)));
}

// Where no thread can be started (the user's processes at their limit), a
// probe fails as one that got no answer, and the process goes on.
TEST_F(EndpointProberTest, AProbeNoThreadCanStartForFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto checkWithoutThreads = [this] {
        if (!platform::testing::limitThreadsToNone()) std::_Exit(2);
        std::optional<EndpointCheckResult> result;
        EndpointProber::check(
            "http://127.0.0.1/", false, false, [&](EndpointCheckResult checked, bool) { result = checked; },
            [](const std::string&, const std::string&) {
                return EndpointProber::Outcome{204, 0.001, std::nullopt};
            });
        loop.runUntil([&] { return result.has_value(); }, std::chrono::seconds(30));
        std::_Exit(result && result->failure == EndpointCheckFailure::other ? 0 : 1);
    };
    EXPECT_EXIT(checkWithoutThreads(), ::testing::ExitedWithCode(0), "");
}

// A process out of descriptors opens no socket: nothing refused the probe,
// which fails as one that got no answer.
TEST_F(EndpointProberTest, AProbeThatCannotOpenASocketFailsAsNoAnswer) {
    auto probeWithoutDescriptors = [] {
        const rlimit few{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) std::_Exit(2);
        while (::dup(STDERR_FILENO) >= 0) {
        }
        // Port 1 on loopback refuses: a socket, had there been one, would say so.
        const auto outcome = EndpointProber::probe("http://127.0.0.1:1/", "HEAD", 5);
        std::_Exit(outcome.failure == EndpointCheckFailure::other ? 0 : 1);
    };
    EXPECT_EXIT(probeWithoutDescriptors(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pellucor::kit
