#pragma once

// An inhibitor lock of the login manager (logind's Inhibit on the system
// bus, DBUS_SYSTEM_BUS_ADDRESS when set): what keeps a Linux machine, or its
// display, from idling into sleep. The lock lasts while its descriptor is
// open. The exchange is bounded by a deadline of its own, connection and
// authentication included, so a bus that never answers cannot hold the caller.

#include <chrono>
#include <string>
#include <variant>

namespace pellucor::platform {

class LoginInhibitor {
  public:
    static constexpr std::chrono::milliseconds defaultTimeout{2000};

    // "idle" or "idle:sleep", as logind names them.
    struct Request {
        std::string what;
        std::string who;
        std::string why;
        std::string mode = "block";
        // The bus to ask; empty for the system bus.
        std::string busAddress;
    };

    // The lock's descriptor (close-on-exec), or why there is none, as a
    // sentence ("no login manager answered: …").
    static std::variant<int, std::string> take(const Request& request,
                                               std::chrono::milliseconds timeout = defaultTimeout);
};

}  // namespace pellucor::platform
