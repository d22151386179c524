#pragma once

// The raw material of the local servers list: each of the user's processes
// that holds listening TCP sockets, with its command name and the endpoints
// it listens on. Two sources give the same records: a native scan of the
// process and socket tables (/proc here), and lsof's field output.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit {

struct LocalListener {
    std::int32_t pid = 0;
    std::string command;
    // Host, ":", port; one per listening socket, in the order found.
    std::vector<std::string> endpoints;

    friend bool operator==(const LocalListener&, const LocalListener&) = default;
};

struct LocalListeners {
    LocalListeners() = delete;

    // The lsof run of both lsof scans: the macOS place first, then Debian's.
    static constexpr const char* lsofCandidates[] = {"/usr/sbin/lsof", "/usr/bin/lsof"};
    static constexpr const char* lsofArguments[] = {"-nP", "-iTCP", "-sTCP:LISTEN", "-F", "pcn"};
    static constexpr double lsofTimeout = 15;

    // Native: the current user's processes, in ascending process id.
    static std::vector<LocalListener> scan();
    // The listeners in lsof's "-F pcn" output.
    static std::vector<LocalListener> parse(std::string_view text);
    // None when lsof could not be started; its output parsed otherwise,
    // whatever its exit status or the time-out say.
    static std::optional<std::vector<LocalListener>> runLsof();

    // The endpoint of each listening socket in one of the kernel's TCP
    // tables (/proc/net/tcp or tcp6), by socket inode.
    static std::map<std::uint64_t, std::string> listeningSockets(std::string_view table, bool ipv6);
    // The endpoints `pid` listens on, in descriptor order, given the
    // listening sockets; empty when its descriptors cannot be read.
    static std::vector<std::string> endpointsOf(pid_t pid, const std::map<std::uint64_t, std::string>& sockets);
    // Both tables of this network namespace.
    static std::map<std::uint64_t, std::string> listeningSockets();
    // The process's command name; none when it cannot be read or is empty.
    static std::optional<std::string> commandName(pid_t pid);
};

}  // namespace pellucor::kit
