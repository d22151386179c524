#pragma once

// One folder's photos as `PhotoFolder` lists them, listed again only where
// the folder changed: its entries are read again only when the folder's
// own time has moved, and a file is probed again only when its size, time
// or identity has, so a folder of thousands of files that do not decode
// costs a look at each, not a decode, on every listing. Not thread-safe:
// one caller at a time (the slideshow's serial queue).

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellucor::kit {

class PhotoListing {
  public:
    using Probe = std::function<bool(const std::string& path)>;
    // `canShow` is asked about a regular file; by default `PhotoFolder::canShow`.
    explicit PhotoListing(Probe canShow = {});

    std::vector<std::string> photos(const std::string& folder);

  private:
    // What tells that a file or folder was changed or replaced.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{}, changed{};
        friend bool operator==(const Stamp& a, const Stamp& b) {
            return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
                   same(a.changed, b.changed);
        }
        static bool same(const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        }
    };
    struct Probed {
        Stamp stamp;
        bool showable = false;
    };
    static std::optional<Stamp> stampOf(const std::string& path, bool follow, bool& regular);
    bool showable(const std::string& path);

    Probe canShow_;
    std::string folder_;
    std::optional<Stamp> folderStamp_;
    // The entries named as photos, in name order.
    std::vector<std::string> entries_;
    std::unordered_map<std::string, Probed> probed_;
};

}  // namespace pellucor::kit
