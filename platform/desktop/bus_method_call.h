#pragma once

// One method call on a D-Bus bus (the system bus, or the one at an address)
// under a deadline of its own: connecting, authenticating and the answer all
// share it, so a bus or service that never answers cannot hold the caller.

#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace pellucor::platform {

struct BusMethodCall {
    // Empty for the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
    std::string busAddress;
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
};

struct BusCallFailure {
    // No bus, no such service, or no answer in time.
    bool unanswered = false;
    // The service's error name when it answered with one.
    std::string errorName;
    // Why: the bus's reason, or the service's own message.
    std::string message;
};

// `append` adds the arguments (an sd-bus result, negative on failure);
// `read` reads the answer, false when it is not what was asked for.
std::optional<BusCallFailure> callBusMethod(const BusMethodCall& call,
                                            const std::function<int(sd_bus_message*)>& append,
                                            const std::function<bool(sd_bus_message*)>& read,
                                            std::chrono::milliseconds timeout);

}  // namespace pellucor::platform
