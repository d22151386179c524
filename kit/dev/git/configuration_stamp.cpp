/*
 * Records what `stat` shows for a list of paths and later compares it with a fresh look. `of`
 * builds the entries and marks the stamp recent when a file's write time is too close to the
 * listing; `holds` makes the entries again one by one and stops at the first that differs.
 */
#include "kit/dev/git/configuration_stamp.h"

#include <sys/stat.h>

#include <ctime>

namespace pellucor::kit {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * nanosecondsPerSecond + time.tv_nsec;
}

}  // namespace

ConfigurationStamp::Entry ConfigurationStamp::Entry::of(const std::string& path) {
    Entry entry{path};
    struct stat info {};
    // Any failure of `stat` leaves the type 0, so a missing path equals itself until something
    // appears there.
    if (::stat(path.c_str(), &info) != 0) return entry;
    entry.type = info.st_mode & S_IFMT;
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    // A folder's own size and times change with every file made in it.
    if (entry.type == S_IFDIR) return entry;
    entry.size = info.st_size;
    entry.modified = nanoseconds(info.st_mtim);
    entry.changed = nanoseconds(info.st_ctim);
    return entry;
}

std::int64_t ConfigurationStamp::now() {
    timespec time{};
    ::clock_gettime(CLOCK_REALTIME, &time);
    return nanoseconds(time);
}

ConfigurationStamp ConfigurationStamp::of(const std::vector<std::string>& paths, std::int64_t listedFrom) {
    // With a listing begun at 10 s, a file modified at 9 s or later makes the stamp recent.
    const std::int64_t settled = listedFrom - nanosecondsPerSecond;
    ConfigurationStamp stamp;
    stamp.entries_.reserve(paths.size());
    for (const auto& path : paths) {
        stamp.entries_.push_back(Entry::of(path));
        const Entry& entry = stamp.entries_.back();
        if (entry.type != 0 && entry.type != S_IFDIR && entry.modified >= settled) stamp.recent_ = true;
    }
    return stamp;
}

bool ConfigurationStamp::holds() const {
    for (const auto& entry : entries_)
        if (Entry::of(entry.path) != entry) return false;
    return true;
}

}  // namespace pellucor::kit
