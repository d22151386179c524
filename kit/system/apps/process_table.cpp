/*
 * Reads process facts from the small text files of a proc folder. The private stat() parses a
 * process's stat line, and usage(), parent() and isSystem() build on it; each call opens the file
 * again, so two calls may see different moments. A process that has ended gives no value, or false
 * from isSystem(). CPU times are turned into nanoseconds so that they share a unit with
 * continuousTime(), as a timebase of 1 requires.
 */
#include "kit/system/apps/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <string_view>

namespace pellucor::kit {

namespace {

// A stat or statm line is far shorter; a longer read is no process file.
constexpr std::size_t smallFileLimit = 4096;

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path turns out to be a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string text(smallFileLimit, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        // A read interrupted by a signal is tried again; any other error ends the loop like the
        // end of the file.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // A completely filled buffer means the text may go on, so it is refused rather than parsed cut
    // short.
    if (filled == 0 || filled == text.size()) return std::nullopt;
    text.resize(filled);
    return text;
}

template <typename Number>
bool readNumber(std::string_view& text, Number& value) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // Parsing stops at the first character that is not part of the number, and a value too large
    // for the type fails. On success the view starts right after the number, ready for the next
    // call.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool skipFields(std::string_view& text, int count) {
    for (int field = 0; field < count; ++field) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        const auto end = text.find(' ');
        // A field must be followed by a space to count as skipped, so this cannot pass over the
        // last field of a text. The space itself stays for the next call to drop.
        if (end == std::string_view::npos) return false;
        text.remove_prefix(end);
    }
    return true;
}

}  // namespace

// At 100 clock ticks a second, one tick is 1e7 nanoseconds. sysconf() returns -1 on failure, and
// the lower bound of 1 keeps that out of the division and the page size.
ProcProcessTable::ProcProcessTable(std::filesystem::path root, std::uint32_t user)
    : root_(std::move(root)),
      user_(user),
      nanosecondsPerTick_(1e9 / static_cast<double>(std::max(::sysconf(_SC_CLK_TCK), 1L))),
      pageSize_(static_cast<std::uint64_t>(std::max(::sysconf(_SC_PAGESIZE), 1L))) {}

std::uint32_t ProcProcessTable::currentUser() { return ::getuid(); }

std::vector<std::int32_t> ProcProcessTable::userProcesses() const {
    std::vector<std::int32_t> pids;
    DIR* folder = ::opendir(root_.c_str());
    if (!folder) return pids;
    while (const dirent* entry = ::readdir(folder)) {
        std::int32_t pid = 0;
        const std::string_view name = entry->d_name;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name has to be a positive number, which leaves out "self" and a name like
        // "12a".
        if (error != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
        struct stat info {};
        // The owner of a process's folder stands for its user. A process that ended since the
        // folder was read fails the call and is skipped.
        if (::fstatat(::dirfd(folder), entry->d_name, &info, 0) != 0 || info.st_uid != user_) continue;
        pids.push_back(pid);
    }
    ::closedir(folder);
    return pids;
}

std::optional<ProcProcessTable::Stat> ProcProcessTable::stat(std::int32_t pid) const {
    const auto text = readSmallFile(processFolder(pid) / "stat");
    if (!text) return std::nullopt;
    // The command name in parentheses may hold spaces and ")"; the fields
    // follow the last one.
    const auto close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // For "7 (a) b) S 1" the rest is " S 1", beginning with the state.
    std::string_view rest = std::string_view(*text).substr(close + 1);
    Stat result;
    // The reads below must follow the field order: skip 3, read 4, skip 5 and 6, read 7, skip 8,
    // read 9, skip 10 to 13, read 14 and 15, skip 16 to 21, read 22. Changing one count shifts the
    // fields after it.
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    // After the name: state, ppid, pgrp, session, tty_nr (7), tpgid, flags
    // (9), then utime and stime at fields 14 and 15 and starttime at 22
    // (counting the pid as field 1).
    if (!skipFields(rest, 1) || !readNumber(rest, result.parent) || !skipFields(rest, 2) ||
        !readNumber(rest, result.terminal) || !skipFields(rest, 1) || !readNumber(rest, result.flags) ||
        !skipFields(rest, 4) || !readNumber(rest, user) || !readNumber(rest, system) || !skipFields(rest, 6) ||
        !readNumber(rest, result.started)) {
        return std::nullopt;
    }
    const double nanoseconds = static_cast<double>(user + system) * nanosecondsPerTick_;
    // Converting a double beyond the 64-bit range is undefined; 1.8e19 lies just below 2^64, and
    // anything from there up reads as 0. At 100 ticks a second, 250 ticks give 2.5e9.
    result.ticks = nanoseconds < 1.8e19 ? static_cast<std::uint64_t>(nanoseconds) : 0;
    return result;
}

std::optional<ProcessUsage> ProcProcessTable::usage(std::int32_t pid) const {
    const auto facts = stat(pid);
    if (!facts) return std::nullopt;
    // The footprint starts at 0 and stays so if statm cannot be read, so CPU time and start are
    // still reported.
    ProcessUsage usage{facts->ticks, 0, facts->started};
    if (const auto statm = readSmallFile(processFolder(pid) / "statm")) {
        std::string_view rest = *statm;
        std::uint64_t size = 0;
        std::uint64_t resident = 0;
        std::uint64_t shared = 0;
        // The comparison keeps the unsigned subtraction from wrapping. With 1000 resident and 400
        // shared pages of 4096 bytes, the footprint is 2,457,600 bytes.
        if (readNumber(rest, size) && readNumber(rest, resident) && readNumber(rest, shared) && resident >= shared)
            usage.footprint = (resident - shared) * pageSize_;
    }
    return usage;
}

std::optional<std::string> ProcProcessTable::executablePath(std::int32_t pid) const {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink((processFolder(pid) / "exe").c_str(), path.data(), path.size());
    // readlink() cuts a long target without an error and adds no terminator, so a result that
    // fills the buffer is refused as possibly incomplete.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
    path.resize(static_cast<std::size_t>(length));
    return path;
}

std::optional<std::int32_t> ProcProcessTable::parent(std::int32_t pid) const {
    const auto facts = stat(pid);
    if (!facts) return std::nullopt;
    return facts->parent;
}

bool ProcProcessTable::isSystem(std::int32_t pid) const {
    // The kernel's PF_KTHREAD.
    constexpr std::uint32_t kernelThread = 0x00200000;
    const auto facts = stat(pid);
    if (!facts) return false;
    // PID 2 is the kernel's thread daemon, the parent of other kernel threads, so it and its
    // children count even without the flag.
    if ((facts->flags & kernelThread) != 0 || pid == 2 || facts->parent == 2) return true;
    // This applies only to a table made for root; for another user, a child of PID 1 without a
    // terminal is not taken for a service.
    return user_ == 0 && facts->parent == 1 && facts->terminal == 0;
}

std::uint64_t ProcProcessTable::continuousTime() const {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    // Seconds and nanoseconds are joined into one count: 5 s and 20 ns give 5,000,000,020.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

int ProcProcessTable::activeProcessors() const { return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)); }

}  // namespace pellucor::kit
