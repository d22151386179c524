#pragma once

// What the widgets show of one watched address: the running record each
// finished check is folded into (latest answer, since when it has been up
// or down, whether the Mac was offline, recent response times) and the
// one-word state derived from it.

#include <optional>
#include <string_view>
#include <vector>

#include "kit/dev/endpoints/endpoint_check.h"

namespace pellucor::kit {

struct EndpointHealth {
    static constexpr std::size_t historyLimit = 20;

    // The latest result that was not an offline failure.
    std::optional<EndpointCheckResult> verdict;
    std::optional<platform::Date> since;
    bool offline = false;
    // Oldest first; the latency of each check that was up, absent otherwise.
    std::vector<std::optional<double>> latencies;

    // A run of equal up-or-down answers starts again after a pause longer
    // than `gap` seconds.
    void record(const EndpointCheckResult& result, double gap);

    friend bool operator==(const EndpointHealth&, const EndpointHealth&) = default;
};

enum class EndpointVerdict { checking, up, down, unknown };

EndpointVerdict verdictOf(const std::optional<EndpointHealth>& health);
std::string_view label(EndpointVerdict verdict);
std::string_view caseName(EndpointVerdict verdict);

}  // namespace pellucor::kit
