#pragma once

// Web addresses the user types for the endpoint checks: one canonical http
// or https URL per typed text, or one of the problems a widget shows under
// its text field; addresses that carry credentials, keys or tokens are
// refused because the address is stored and shown as it is. Also the short
// label of an address and the stored text of a widget's list. Pure logic;
// nothing here touches the network.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/result.h"

namespace pellucor::kit {

// Whether plain http may be loaded, from the application's transport
// security settings.
struct EndpointTransportPolicy {
    bool allowsLocal = false;
    bool allowsAny = false;
    // Lower-case domain to whether its subdomains are included.
    std::map<std::string, bool> exceptions;

    EndpointTransportPolicy() = default;
    // From an "NSAppTransportSecurity" dictionary.
    explicit EndpointTransportPolicy(const nlohmann::json& info);
    // The running application's: there is no bundle here, so the empty one.
    static const EndpointTransportPolicy& current();

    bool allowsPlainHTTP(std::string_view host) const;
};

struct EndpointURL {
    EndpointURL() = delete;

    enum class Problem { notAddress, scheme, plainHTTP, credentials, secret, duplicate, full };
    static std::string message(Problem problem);

    static platform::Result<std::string, Problem> normalize(
        std::string_view typed, const EndpointTransportPolicy& policy = EndpointTransportPolicy::current());
    static bool isCheckable(std::string_view url);
    static std::string label(std::string_view url);
    // None for an empty list.
    static std::optional<std::string> encode(const std::vector<std::string>& urls);
    // Only checkable addresses without credentials; never fails.
    static std::vector<std::string> decode(const std::optional<std::string>& stored);
    // Whether the text of a schemeless address names a host reached over
    // plain http (local names, single labels, IPv4 and IPv6 addresses).
    static bool defaultsToPlain(std::string_view text);
};

}  // namespace pellucor::kit
