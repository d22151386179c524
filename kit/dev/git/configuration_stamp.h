#pragma once

// What a listing of a repository's configuration was read from, as the file
// system showed it once the listing was done: each file by identity, size and
// times, or its absence. A folder (a `.git` folder) counts by identity alone,
// as git writes into it on every commit. A stamp that still holds means the
// same files with the same contents, so the listing still holds too.

#include <cstdint>
#include <string>
#include <vector>

namespace pellucor::kit {

class ConfigurationStamp {
  public:
    // The real-time clock in nanoseconds, for `of`.
    static std::int64_t now();
    // Each path as it is now, followed if it is a link, for a listing that
    // began at `listedFrom`.
    static ConfigurationStamp of(const std::vector<std::string>& paths, std::int64_t listedFrom);

    // Whether every path is as it was.
    bool holds() const;
    // Whether a write could have gone unseen: a file written after the
    // listing began (it may have read the file before), or within the second
    // before, where a coarse file system clock may not have moved for the
    // next write of the same size.
    bool recent() const { return recent_; }

  private:
    struct Entry {
        std::string path;
        // 0 for none, else S_IFDIR, S_IFREG...
        std::uint32_t type = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;

        static Entry of(const std::string& path);
        bool operator==(const Entry& other) const = default;
    };

    std::vector<Entry> entries_;
    bool recent_ = false;
};

}  // namespace pellucor::kit
