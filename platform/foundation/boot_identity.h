#pragma once

// When this boot began and which boot it is, read from Linux: the boot time
// from /proc/stat's `btime`, the session from /proc/sys/kernel/random/boot_id
// and the uptime from /proc/uptime. Tests install a reader of their own to
// simulate a reboot.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellucor::platform {

class BootIdentityReader {
  public:
    virtual ~BootIdentityReader() = default;
    // Whole Unix seconds of the boot, none when it cannot be read.
    virtual std::optional<long long> bootTimeSeconds() const;
    // The kernel's identifier of this boot, none when unreadable or empty.
    virtual std::optional<std::string> bootSession() const;
    // Seconds since the boot, none when unreadable.
    virtual std::optional<double> uptime() const;

    static std::shared_ptr<const BootIdentityReader> current();
    // Replaces the reader (none restores the Linux one); for tests.
    static void install(std::shared_ptr<const BootIdentityReader> reader);
};

// The text of a /proc file, none when it cannot be read.
std::optional<std::string> readProcText(const std::string& path);

}  // namespace pellucor::platform
