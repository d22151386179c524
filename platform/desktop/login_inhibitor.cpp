/*
 * Takes a lock from logind in a single bus call. One callback writes the four string arguments and
 * the other takes the descriptor out of the reply; what they leave in two locals then decides
 * between the descriptor and a sentence. The caller owns the descriptor and must close it to let
 * go of the lock.
 */
#include "platform/desktop/login_inhibitor.h"

#include <fcntl.h>

#include <cstring>

#include "platform/desktop/bus_method_call.h"

namespace pellucor::platform {

std::variant<int, std::string> LoginInhibitor::take(const Request& request, std::chrono::milliseconds timeout) {
    int descriptor = -1;
    std::string problem;
    const auto failure = callBusMethod(
        {.busAddress = request.busAddress,
         .destination = "org.freedesktop.login1",
         .path = "/org/freedesktop/login1",
         .interface = "org.freedesktop.login1.Manager",
         .member = "Inhibit"},
        [&](sd_bus_message* call) {
            return sd_bus_message_append(call, "ssss", request.what.c_str(), request.who.c_str(), request.why.c_str(),
                                         request.mode.c_str());
        },
        [&](sd_bus_message* reply) {
            int received = -1;
            if (sd_bus_message_read(reply, "h", &received) < 0 || received < 0) return false;
            // The message owns its descriptor: keep a copy of our own.
            descriptor = fcntl(received, F_DUPFD_CLOEXEC, 3);
            // The copy was asked for at 3 or above, clear of the standard streams' numbers.
            if (descriptor < 0) problem = std::string("the lock could not be kept: ") + std::strerror(errno);
            return true;
        },
        timeout);
    if (failure)
        return std::string(failure->unanswered ? "no login manager answered: " : "the login manager refused: ") +
               failure->message;
    // A noted problem means that the copy failed, an empty one that no descriptor was taken at
    // all.
    if (descriptor < 0) return problem.empty() ? std::string("the login manager's answer held no lock") : problem;
    return descriptor;
}

}  // namespace pellucor::platform
