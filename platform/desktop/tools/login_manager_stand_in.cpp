// A stand-in login manager for the tests: on the bus at its first argument
// it owns org.freedesktop.login1 and answers Manager.Inhibit with one end of a
// pipe, writing to the log at its second argument "ready" once it owns the
// name, a line a call ("inhibit WHAT|WHO|WHY|MODE") and one when a lock's
// other end is closed ("closed WHAT"). A third argument "refuse" answers
// every call with an access error; "silent" never answers.

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct HeldLock {
    int descriptor;
    std::string what;
};

FILE* standInLog = nullptr;
std::string standInBehaviour;
std::vector<HeldLock> standInLocks;
std::vector<sd_bus_message*> standInUnanswered;

void standInWrite(const std::string& line) {
    std::fprintf(standInLog, "%s\n", line.c_str());
    std::fflush(standInLog);
}

int standInInhibit(sd_bus_message* call, void*, sd_bus_error* error) {
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    if (sd_bus_message_read(call, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
    standInWrite(std::string("inhibit ") + what + "|" + who + "|" + why + "|" + mode);
    if (standInBehaviour == "refuse") return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Permission denied");
    if (standInBehaviour == "silent") {
        standInUnanswered.push_back(sd_bus_message_ref(call));
        return 1;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
    const int sent = sd_bus_reply_method_return(call, "h", ends[1]);
    ::close(ends[1]);
    standInLocks.push_back({ends[0], what});
    return sent;
}

const sd_bus_vtable standInManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", standInInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    standInLog = std::fopen(argv[2], "a");
    if (!standInLog) return 1;
    if (argc > 3) standInBehaviour = argv[3];
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, argv[1]) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0)
        return 1;
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 standInManager, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0)
        return 1;
    standInWrite("ready");
    for (;;) {
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        std::vector<pollfd> watched{{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
        for (const auto& lock : standInLocks)
            watched.push_back({lock.descriptor, POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return 1;
        for (std::size_t index = 1; index < watched.size(); ++index) {
            if (!(watched[index].revents & (POLLIN | POLLHUP))) continue;
            auto& lock = standInLocks[index - 1];
            standInWrite("closed " + lock.what);
            ::close(lock.descriptor);
            lock.descriptor = -1;
        }
        std::erase_if(standInLocks, [](const HeldLock& lock) { return lock.descriptor < 0; });
    }
}
