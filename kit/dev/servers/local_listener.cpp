/*
 * Builds records of which process listens on which TCP endpoints, from the kernel's tables or from
 * lsof's text. The native way takes two passes: the tables give a map from socket inode to
 * endpoint, then the descriptor links of each of the user's processes are matched against that
 * map, since a table row names no process. The lsof way runs the tool and hands its text to a line
 * parser that works without system access. Processes may exit between the steps, so one whose
 * entries no longer open is left out and the scan goes on.
 */
#include "kit/dev/servers/local_listener.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "kit/dev/activity/dev_text.h"
#include "kit/dev/activity/dev_tool.h"
#include "platform/foundation/files.h"

namespace pellucor::kit {

namespace {

std::optional<std::string> readProcFile(const std::string& path, std::size_t limit) {
    auto text = platform::readFile(path, limit);
    if (!text) return std::nullopt;
    return std::move(text.value());
}

// A decimal 32-bit integer with an optional sign; 0 for anything else.
std::int32_t processID(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    // from_chars accepts a minus but no plus, which is why the plus is stripped by hand. Without
    // the last test "+-5" would pass as -5.
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return 0;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stops early and an out-of-range number sets the error, so both give 0, a process id
    // that the list builder drops.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

template <typename T>
bool hexValue(std::string_view text, T& value) {
    // Takes bare digits without "0x". A number too wide for T fails, such as "1F90A" for a 16-bit
    // port. After a failure `value` may still hold the digits read so far, so callers must test
    // the result first.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The pieces are views into `line` and must not outlive its storage. A run of spaces counts as one
// separator, so padded columns give no empty fields.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start) result.push_back(line.substr(start, i - start));
    }
    return result;
}

// The table prints each 32-bit word of the address as the kernel holds it,
// in network order, so reading it back natively restores the bytes.
std::optional<std::string> endpoint(std::string_view local, bool ipv6) {
    const auto colon = local.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::uint16_t port = 0;
    // The port is printed as a plain number, unlike the address, so it needs no byte handling:
    // "1F90" is 8080.
    if (!hexValue(local.substr(colon + 1), port)) return std::nullopt;
    const std::string_view address = local.substr(0, colon);
    const size_t words = ipv6 ? 4 : 1;
    // Eight hex digits for IPv4, 32 for IPv6. This rejects a row of the other family and keeps
    // every 8-digit slice below in bounds.
    if (address.size() != words * 8) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    for (size_t w = 0; w < words; ++w) {
        std::uint32_t word = 0;
        if (!hexValue(address.substr(w * 8, 8), word)) return std::nullopt;
        // On a little-endian machine "0100007F" becomes the bytes 7F 00 00 01, which inet_ntop
        // prints as 127.0.0.1.
        std::memcpy(bytes.data() + w * 4, &word, 4);
    }
    std::string host;
    const bool any =
        std::all_of(bytes.begin(), bytes.begin() + static_cast<long>(words * 4), [](std::uint8_t b) { return b == 0; });
    char text[INET6_ADDRSTRLEN] = {};
    // An all-zero address is the wildcard and is written "*", the form the list builder knows as a
    // local host. IPv6 addresses get brackets so that their own colons stay apart from the one
    // before the port.
    if (any)
        host = "*";
    else if (ipv6)
        host = "[" + std::string(::inet_ntop(AF_INET6, bytes.data(), text, sizeof text) ? text : "?") + "]";
    else
        host = ::inet_ntop(AF_INET, bytes.data(), text, sizeof text) ? text : "?";
    return host + ":" + std::to_string(port);
}

constexpr std::string_view listenState = "0A";

}  // namespace

// Each line is a one-letter tag and its value, and a "p" line opens a new process. "p812",
// "cnode", "n*:3000" give one record: 812, "node", {"*:3000"}. Lines with other tags are passed
// over.
std::vector<LocalListener> LocalListeners::parse(std::string_view text) {
    std::vector<LocalListener> result;
    LocalListener working;
    std::optional<std::string> command;
    auto flush = [&] {
        // A process without a "c" line is never stored. The move empties the working endpoints,
        // which is fine because the "p" branch assigns a fresh record right after and the final
        // flush is the last use.
        if (command) result.push_back({working.pid, *command, std::move(working.endpoints)});
    };
    for (const auto& line : nonEmptyLines(text)) {
        const char tag = line.front();
        std::string_view value = std::string_view(line).substr(1);
        if (tag == 'p') {
            flush();
            working = {processID(value), {}, {}};
            command.reset();
        } else if (tag == 'c') {
            command = std::string(value);
        } else if (tag == 'n' && command) {
            working.endpoints.emplace_back(value);
        }
    }
    // No "p" line follows the last process, so it has to be stored here.
    flush();
    return result;
}

std::optional<std::vector<LocalListener>> LocalListeners::runLsof() {
    auto lsof = DevTool::firstExecutable({std::begin(lsofCandidates), std::end(lsofCandidates)});
    if (!lsof) return std::nullopt;
    auto run = DevTool::run(*lsof, {std::begin(lsofArguments), std::end(lsofArguments)}, std::nullopt, std::nullopt,
                            lsofTimeout);
    // None is kept for a run that did not start; empty output still gives a list, just one without
    // entries.
    if (!run) return std::nullopt;
    return parse(run->text());
}

std::map<std::uint64_t, std::string> LocalListeners::listeningSockets(std::string_view table, bool ipv6) {
    std::map<std::uint64_t, std::string> sockets;
    bool header = true;
    for (const auto& line : nonEmptyLines(table)) {
        // The first non-empty line holds the column titles and is skipped unseen, so a table
        // passed without its header would lose a row.
        if (std::exchange(header, false)) continue;
        // sl local remote st tx:rx tr:when retrnsmt uid timeout inode …
        const auto parts = fields(line);
        // Counting from 0, the local address is field 1, the state field 3 and the inode field 9.
        // Requiring ten fields makes these indexes valid for a short row.
        if (parts.size() < 10 || parts[3] != listenState) continue;
        std::uint64_t inode = 0;
        auto [end, error] = std::from_chars(parts[9].data(), parts[9].data() + parts[9].size(), inode);
        // No descriptor link can lead to inode 0, so such a row could not be matched to a process.
        if (error != std::errc() || inode == 0) continue;
        if (auto found = endpoint(parts[1], ipv6)) sockets.emplace(inode, std::move(*found));
    }
    return sockets;
}

std::map<std::uint64_t, std::string> LocalListeners::listeningSockets() {
    constexpr std::size_t limit = 64u << 20;
    // A table that cannot be read counts as empty, so a system without IPv6 still lists its IPv4
    // sockets.
    auto sockets = listeningSockets(readProcFile("/proc/net/tcp", limit).value_or(""), false);
    sockets.merge(listeningSockets(readProcFile("/proc/net/tcp6", limit).value_or(""), true));
    return sockets;
}

std::vector<std::string> LocalListeners::endpointsOf(pid_t pid, const std::map<std::uint64_t, std::string>& sockets) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::vector<int> descriptors;
    while (auto* entry = ::readdir(dir)) {
        int fd = 0;
        const std::string_view name = entry->d_name;
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
        // Drops "." and ".." along with any other name that is not wholly a number.
        if (error == std::errc() && end == name.data() + name.size()) descriptors.push_back(fd);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the endpoints come out the same on each scan.
    std::sort(descriptors.begin(), descriptors.end());
    std::vector<std::string> endpoints;
    constexpr std::string_view prefix = "socket:[";
    for (int fd : descriptors) {
        char target[64];
        const std::string link = folder + "/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        // readlink adds no terminating NUL and cuts long targets silently. A completely filled
        // buffer may be a cut one, so it is skipped.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) continue;
        std::string_view text(target, static_cast<size_t>(n));
        if (!text.starts_with(prefix) || !text.ends_with(']')) continue;
        // "socket:[34567]" has 14 characters; less the 8 of the prefix and the closing bracket, 5
        // digits remain. The two tests above ensure at least 9 characters, so the subtraction
        // cannot wrap.
        text = text.substr(prefix.size(), text.size() - prefix.size() - 1);
        std::uint64_t inode = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), inode);
        if (error != std::errc()) continue;
        // Listening sockets alone are in the map, so connected ones fall out here. A duplicated
        // descriptor repeats its endpoint, which the list builder later folds by port.
        if (auto found = sockets.find(inode); found != sockets.end()) endpoints.push_back(found->second);
    }
    return endpoints;
}

std::optional<std::string> LocalListeners::commandName(pid_t pid) {
    auto name = readProcFile("/proc/" + std::to_string(pid) + "/comm", 256);
    if (!name) return std::nullopt;
    // The kernel ends this text with a newline, and it cuts the name itself to 15 bytes, so longer
    // command names arrive shortened.
    while (!name->empty() && name->back() == '\n')
        name->pop_back();
    if (name->empty()) return std::nullopt;
    return decodedUtf8(*name);
}

std::vector<LocalListener> LocalListeners::scan() {
    const auto sockets = listeningSockets();
    // With nothing listening, the walk over all processes is spared.
    if (sockets.empty()) return {};
    std::vector<pid_t> pids;
    if (DIR* dir = ::opendir("/proc")) {
        const uid_t user = ::getuid();
        while (auto* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            pid_t pid = 0;
            auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
            if (error != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
            struct stat info {};
            // The owner of a process's folder stands for the user it runs as. A process that ended
            // since readdir fails the call and is skipped.
            if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && info.st_uid == user) pids.push_back(pid);
        }
        ::closedir(dir);
    }
    std::sort(pids.begin(), pids.end());
    std::vector<LocalListener> result;
    for (pid_t pid : pids) {
        auto endpoints = endpointsOf(pid, sockets);
        if (endpoints.empty()) continue;
        auto name = commandName(pid);
        // The process may have exited after its descriptors were read; a record without a name is
        // not kept.
        if (!name) continue;
        result.push_back({pid, std::move(*name), std::move(endpoints)});
    }
    return result;
}

}  // namespace pellucor::kit
