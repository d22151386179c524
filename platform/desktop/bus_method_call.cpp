/*
 * Makes one method call over a connection of its own and waits for the answer under a single
 * deadline. `callBusMethod` connects, lets `append` fill in the arguments, sends the call
 * asynchronously and then works the bus itself until `busCallReplied` marks the reply as done. An
 * empty result means success. In a failure, `unanswered` separates a call that got no answer from
 * one that was refused, could not be built or was not understood.
 */
#include "platform/desktop/bus_method_call.h"

#include <time.h>

#include <cstring>
#include <memory>

namespace pellucor::platform {

namespace {

struct BusCallBusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct BusCallMessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusCallBus = std::unique_ptr<sd_bus, BusCallBusClose>;
using BusCallMessage = std::unique_ptr<sd_bus_message, BusCallMessageUnref>;

// Microseconds, the unit sd-bus uses for timeouts: 2 s and 500000 ns give 2000500. The monotonic
// clock keeps changes to the wall clock from moving the deadline.
std::uint64_t busCallNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

BusCallFailure busCallUnanswered(const std::string& why) { return {.unanswered = true, .message = why}; }

// Lives on the stack of `callBusMethod` and reaches the callback through its user data pointer;
// `read` points to the caller's function, which must outlast the call.
struct BusCallReply {
    const std::function<bool(sd_bus_message*)>* read = nullptr;
    bool done = false;
    std::optional<BusCallFailure> failure;
};

int busCallReplied(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto& result = *static_cast<BusCallReply*>(userdata);
    // Set for error replies as well, since either kind ends the waiting loop.
    result.done = true;
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
        // These errors mean that nobody owns the name or that no reply came; sd-bus also reports
        // an expired call as an error reply. Any other error, such as a refusal, counts as an
        // answer.
        const bool unanswered = sd_bus_error_has_name(error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                                sd_bus_error_has_name(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
                                sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY) ||
                                sd_bus_error_has_name(error, SD_BUS_ERROR_TIMEOUT);
        const std::string message = error->message ? error->message : (error->name ? error->name : "");
        result.failure =
            BusCallFailure{.unanswered = unanswered, .errorName = error->name ? error->name : "", .message = message};
        return 0;
    }
    if (!(*result.read)(reply)) result.failure = BusCallFailure{.message = "the answer was not understood"};
    return 0;
}

std::variant<BusCallBus, std::string> busCallConnect(const std::string& address) {
    sd_bus* opened = nullptr;
    int error = 0;
    if (address.empty()) {
        error = sd_bus_open_system(&opened);
    } else if ((error = sd_bus_new(&opened)) >= 0) {
        // Owned from here on, so that a failure in the steps below closes the half-made
        // connection. The address and the client role have to be set before the start; the client
        // role makes sd-bus introduce itself to the bus daemon.
        BusCallBus made(opened);
        if ((error = sd_bus_set_address(opened, address.c_str())) < 0 ||
            (error = sd_bus_set_bus_client(opened, 1)) < 0 || (error = sd_bus_start(opened)) < 0)
            return std::string(std::strerror(-error));
        return made;
    }
    if (error < 0) return std::string(std::strerror(-error));
    return BusCallBus(opened);
}

}  // namespace

std::optional<BusCallFailure> callBusMethod(const BusMethodCall& call,
                                            const std::function<int(sd_bus_message*)>& append,
                                            const std::function<bool(sd_bus_message*)>& read,
                                            std::chrono::milliseconds timeout) {
    // Taken before connecting, so that time spent there counts against the caller's timeout.
    const std::uint64_t deadline =
        busCallNow() + static_cast<std::uint64_t>(std::chrono::microseconds(timeout).count());
    auto connected = busCallConnect(call.busAddress);
    if (auto* why = std::get_if<std::string>(&connected)) return busCallUnanswered(*why);
    auto& bus = std::get<BusCallBus>(connected);

    sd_bus_message* made = nullptr;
    // Failures up to sending are not marked unanswered, because no call has gone out yet.
    if (sd_bus_message_new_method_call(bus.get(), &made, call.destination.c_str(), call.path.c_str(),
                                       call.interface.c_str(), call.member.c_str()) < 0)
        return BusCallFailure{.message = "the call could not be made"};
    BusCallMessage message(made);
    if (append(message.get()) < 0) return BusCallFailure{.message = "the call could not be made"};

    BusCallReply reply{.read = &read};
    const auto remaining = [&] { return deadline > busCallNow() ? deadline - busCallNow() : 0; };
    if (const int error = sd_bus_call_async(bus.get(), nullptr, message.get(), busCallReplied, &reply, remaining());
        error < 0)
        return busCallUnanswered(std::strerror(-error));
    // Our own loop, so that connecting and authenticating share the deadline.
    while (!reply.done) {
        const int processed = sd_bus_process(bus.get(), nullptr);
        if (processed < 0) return busCallUnanswered(std::strerror(-processed));
        // Some work was done and more may be queued, so the bus is processed again before any
        // waiting; sleeping now could delay a reply that is already here.
        if (processed > 0) continue;
        const auto left = remaining();
        if (left == 0) return busCallUnanswered("none in time");
        // A signal that interrupts the wait is no failure: the loop goes round and works out the
        // time left anew.
        if (const int waited = sd_bus_wait(bus.get(), left); waited < 0 && waited != -EINTR)
            return busCallUnanswered(std::strerror(-waited));
    }
    return reply.failure;
}

}  // namespace pellucor::platform
