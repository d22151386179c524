#pragma once

// One entry of the local servers list: a process of the user's listening on
// a TCP port, with what is known of it, and the values shown for it.

#include <cstdint>
#include <optional>
#include <string>

namespace pellucor::kit {

struct LocalServer {
    std::int32_t pid = 0;
    std::string name;
    int port = 0;
    // "localhost" for the wildcard and loopback forms, else the address as
    // found (an IPv6 one in brackets).
    std::string host;
    std::optional<std::string> path;
    std::optional<std::string> project;
    std::optional<std::string> script;
    // A database, cache or broker rather than a server the user started.
    bool isService = false;

    friend bool operator==(const LocalServer&, const LocalServer&) = default;

    // "812:3000".
    std::string id() const;
    std::string address() const;
    // "http://" and the address; none when that is no valid web address.
    std::optional<std::string> url() const;
    std::string title() const;
    // The application bundle holding the executable, if any.
    std::optional<std::string> appPath() const;

    // The display name of a service's command, or the name unchanged.
    static std::string serviceName(const std::string& name);
};

}  // namespace pellucor::kit
