#pragma once

// One finished health check of a web address: when, which status, how fast,
// or why there was no usable answer.

#include <optional>
#include <string_view>

#include "platform/foundation/date.h"

namespace pellucor::kit {

enum class EndpointCheckFailure { timedOut, noHost, refused, lost, insecure, plainHTTP, offline, badResponse, other };

std::string_view label(EndpointCheckFailure failure);
std::string_view caseName(EndpointCheckFailure failure);
// Kinds that may pass: a second try two seconds later is worth it.
bool isTransient(EndpointCheckFailure failure);

struct EndpointCheckResult {
    platform::Date date;
    std::optional<int> status;
    // Seconds from sending the request to the response head.
    std::optional<double> latency;
    std::optional<EndpointCheckFailure> failure;

    // Answering counts: 200 to 399, and 401 and 403 (a login or a refusal).
    bool isUp() const;

    friend bool operator==(const EndpointCheckResult&, const EndpointCheckResult&) = default;
};

}  // namespace pellucor::kit
