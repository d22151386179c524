#pragma once

// One value file of the kernel's sysfs or procfs (a supply's capacity, a
// monitor's temperature, a DMI name): read without blocking and bounded, so a
// FIFO, a device or a folder put where a value belongs reads as absent rather
// than hanging the reader, and a huge file is refused rather than loaded.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pellucor::platform {

class SysfsValue {
  public:
    // Sysfs gives every attribute a page's size, whatever it holds.
    static constexpr std::size_t fileLimit = 4096;

    // The first line, without trailing blanks; none for a file that is
    // missing, not regular, larger than `fileLimit`, empty, holding a NUL
    // or longer than `lineLimit`.
    static std::optional<std::string> text(const std::filesystem::path& file, std::size_t lineLimit = 255);
    // The whole file (up to `limit` bytes), for tables such as
    // /proc/net/wireless; none as for `text`, but an empty file is "".
    static std::optional<std::string> contents(const std::filesystem::path& file, std::size_t limit = fileLimit);
    // The first `limit` bytes or fewer, for files whose length the kernel
    // does not bound (/proc/cpuinfo on a machine of many processors); none
    // only where `contents` gives none for a reason other than the size.
    static std::optional<std::string> head(const std::filesystem::path& file, std::size_t limit);
    // A whole decimal integer that fits; none for a missing file or garbage.
    static std::optional<std::int64_t> integer(const std::filesystem::path& file);
};

}  // namespace pellucor::platform
