#include "platform/desktop/login_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstring>
#include <memory>

namespace pellucor::platform {

namespace {

struct InhibitorBusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct InhibitorMessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using InhibitorBus = std::unique_ptr<sd_bus, InhibitorBusClose>;
using InhibitorMessage = std::unique_ptr<sd_bus_message, InhibitorMessageUnref>;

std::uint64_t inhibitorNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

struct InhibitorReply {
    bool done = false;
    int descriptor = -1;
    std::string refusal;
};

int inhibitorReplied(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto& result = *static_cast<InhibitorReply*>(userdata);
    result.done = true;
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
        const bool absent = sd_bus_error_has_name(error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                            sd_bus_error_has_name(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
                            sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY) ||
                            sd_bus_error_has_name(error, SD_BUS_ERROR_TIMEOUT);
        result.refusal = std::string(absent ? "no login manager answered: " : "the login manager refused: ") +
                         (error->message ? error->message : error->name);
        return 0;
    }
    int descriptor = -1;
    if (sd_bus_message_read(reply, "h", &descriptor) < 0 || descriptor < 0) {
        result.refusal = "the login manager's answer held no lock";
        return 0;
    }
    // The message owns its descriptor: keep a copy of our own.
    result.descriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (result.descriptor < 0) result.refusal = std::string("the lock could not be kept: ") + std::strerror(errno);
    return 0;
}

}  // namespace

std::variant<int, std::string> LoginInhibitor::take(const Request& request, std::chrono::milliseconds timeout) {
    const std::uint64_t deadline =
        inhibitorNow() + static_cast<std::uint64_t>(std::chrono::microseconds(timeout).count());
    sd_bus* opened = nullptr;
    int error = 0;
    if (request.busAddress.empty()) {
        error = sd_bus_open_system(&opened);
    } else if ((error = sd_bus_new(&opened)) >= 0) {
        InhibitorBus made(opened);
        if ((error = sd_bus_set_address(opened, request.busAddress.c_str())) >= 0 &&
            (error = sd_bus_set_bus_client(opened, 1)) >= 0 && (error = sd_bus_start(opened)) >= 0)
            made.release();
        else
            opened = nullptr;
    }
    if (error < 0) return std::string("no login manager answered: ") + std::strerror(-error);
    InhibitorBus bus(opened);

    sd_bus_message* made = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &made, "org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Inhibit") < 0)
        return std::string("the inhibitor request could not be made");
    InhibitorMessage call(made);
    if (sd_bus_message_append(call.get(), "ssss", request.what.c_str(), request.who.c_str(), request.why.c_str(),
                              request.mode.c_str()) < 0)
        return std::string("the inhibitor request could not be made");

    InhibitorReply reply;
    const auto remaining = [&] { return deadline > inhibitorNow() ? deadline - inhibitorNow() : 0; };
    if ((error = sd_bus_call_async(bus.get(), nullptr, call.get(), inhibitorReplied, &reply, remaining())) < 0)
        return std::string("no login manager answered: ") + std::strerror(-error);
    // Our own loop, so connecting and authenticating share the deadline.
    while (!reply.done) {
        const int processed = sd_bus_process(bus.get(), nullptr);
        if (processed < 0) return std::string("no login manager answered: ") + std::strerror(-processed);
        if (processed > 0) continue;
        const auto left = remaining();
        if (left == 0) return std::string("no login manager answered in time");
        if (const int waited = sd_bus_wait(bus.get(), left); waited < 0 && waited != -EINTR)
            return std::string("no login manager answered: ") + std::strerror(-waited);
    }
    if (reply.descriptor < 0) return reply.refusal;
    return reply.descriptor;
}

}  // namespace pellucor::platform
