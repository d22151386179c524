/*
 * Folds finished checks into a running health record and derives the state and words shown from
 * it. An offline result leaves the last verdict in place and raises a flag, which verdictOf reads
 * before that verdict.
 */
#include "kit/dev/endpoints/endpoint_health.h"

namespace pellucor::kit {

void EndpointHealth::record(const EndpointCheckResult& result, double gap) {
    latencies.push_back(result.isUp() ? result.latency : std::nullopt);
    if (latencies.size() > historyLimit) latencies.erase(latencies.begin(), latencies.end() - historyLimit);
    // Returning here skips since and verdict, so losing the network neither ends nor restarts the
    // current run; only the latency list gains an entry.
    if (result.failure == EndpointCheckFailure::offline) {
        offline = true;
        return;
    }
    // With a gap of 600, an up answer 601 seconds after the last up verdict moves since forward;
    // one 600 seconds after it does not.
    const bool restarts = !verdict || result.date - verdict->date > gap || result.isUp() != verdict->isUp();
    if (restarts) since = result.date;
    verdict = result;
    offline = false;
}

EndpointVerdict verdictOf(const std::optional<EndpointHealth>& health) {
    if (!health) return EndpointVerdict::checking;
    if (health->offline) return EndpointVerdict::unknown;
    if (!health->verdict) return EndpointVerdict::checking;
    return health->verdict->isUp() ? EndpointVerdict::up : EndpointVerdict::down;
}

std::string_view label(EndpointVerdict verdict) {
    switch (verdict) {
        case EndpointVerdict::checking:
            return "Checking";
        case EndpointVerdict::up:
            return "Up";
        case EndpointVerdict::down:
            return "Down";
        case EndpointVerdict::unknown:
            return "Not known";
    }
    return "Checking";
}

std::string_view caseName(EndpointVerdict verdict) {
    switch (verdict) {
        case EndpointVerdict::checking:
            return "checking";
        case EndpointVerdict::up:
            return "up";
        case EndpointVerdict::down:
            return "down";
        case EndpointVerdict::unknown:
            return "unknown";
    }
    return "checking";
}

}  // namespace pellucor::kit
