#pragma once

// One health check of one web address, as cheaply and privately as can be:
// HEAD (GET where a server refuses HEAD), at most five redirects followed,
// no cookies, caches or credentials of any kind, no body read, 10 s for the
// whole exchange, and one more try two seconds later after a failure that
// may pass. `probe` blocks its thread; `check` runs on the main loop and
// its probes on a few threads of their own, the rest waiting their turn.

#include <functional>
#include <optional>
#include <string>

#include "kit/dev/endpoints/endpoint_check.h"

namespace pellucor::kit {

struct EndpointProber {
    EndpointProber() = delete;

    static constexpr double timeout = 10;
    static constexpr double retryDelay = 2;
    static constexpr int redirectLimit = 5;
    // Probes under way at once, a thread each: one widget's whole list.
    static constexpr int threadLimit = 12;

    struct Outcome {
        std::optional<int> status;
        std::optional<double> latency;
        std::optional<EndpointCheckFailure> failure;
    };
    // One request cycle, blocking: "HEAD" or "GET".
    using Probe = std::function<Outcome(const std::string& url, const std::string& method)>;
    static Outcome probe(const std::string& url, const std::string& method, double timeout = EndpointProber::timeout);

    using Completion = std::function<void(EndpointCheckResult result, bool usedGET)>;
    // Main thread; the completion runs on the main loop.
    static void check(const std::string& url, bool useGET, bool retry, Completion completion, Probe probe = {});

    // Before the process ends: every probe under way is cut short, and this
    // waits for their threads, at most `seconds`; whether none is left. A
    // probe thread outliving main would meet the TLS library's state freed
    // by its exit handler.
    static bool endProbes(double seconds);
};

}  // namespace pellucor::kit
