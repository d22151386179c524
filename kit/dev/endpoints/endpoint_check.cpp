/*
 * Looks up the texts and the retry rule for each kind of failed check in one table, and decides
 * from the status whether an address counts as up.
 */
#include "kit/dev/endpoints/endpoint_check.h"

#include <array>

namespace pellucor::kit {

namespace {

struct FailureRow {
    std::string_view name;
    std::string_view label;
    bool transient;
};

// Rows are found by the enum's number, so they must keep its order: refused is 2 and takes the
// third row.
constexpr std::array<FailureRow, 9> failureRows = {{
    {"timedOut", "Timed out", false},
    {"noHost", "Host not found", true},
    {"refused", "Can’t connect", true},
    {"lost", "Connection lost", true},
    {"insecure", "TLS error", false},
    {"plainHTTP", "Needs https", false},
    {"offline", "No connection", false},
    {"badResponse", "Bad response", false},
    {"other", "No answer", true},
}};

}  // namespace

std::string_view label(EndpointCheckFailure failure) { return failureRows[static_cast<size_t>(failure)].label; }
std::string_view caseName(EndpointCheckFailure failure) { return failureRows[static_cast<size_t>(failure)].name; }
bool isTransient(EndpointCheckFailure failure) { return failureRows[static_cast<size_t>(failure)].transient; }

// A check without a status is down.
bool EndpointCheckResult::isUp() const {
    return status && ((*status >= 200 && *status <= 399) || *status == 401 || *status == 403);
}

}  // namespace pellucor::kit
