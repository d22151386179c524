/*
 * Turns the text of proc/self/mountinfo into a list of mounts, and looks up the space and the
 * label of a volume. Reading is kept apart from parsing, so the parser can be fed any text. The
 * table and the labels are looked up below the root folder, while the space query takes its path
 * as given. Nothing is cached here.
 */
#include "kit/system/storage/mount_table.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>

#include "platform/desktop/sysfs_value.h"

namespace pellucor::kit {
namespace {

constexpr std::size_t tableLimit = 4 << 20;

// The kernel writes space, tab, newline and backslash as \040, \011, \012, \134.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 3 < text.size() &&
            std::all_of(text.begin() + static_cast<long>(at) + 1, text.begin() + static_cast<long>(at) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // For \040 the sum is 0 * 64 + 4 * 8 + 0 = 32, a space. The step past the digits keeps
            // this a single pass, so a decoded backslash never starts a second escape: \134040
            // gives \040 as plain text.
            out += static_cast<char>((text[at + 1] - '0') * 64 + (text[at + 2] - '0') * 8 + (text[at + 3] - '0'));
            at += 3;
        } else {
            out += text[at];
        }
    }
    return out;
}

// udev names labels with \xHH for the bytes a file name should not hold.
std::string labelText(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[at + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[at + 3]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(at + 2, 2)), nullptr, 16));
            at += 3;
        } else {
            out += text[at];
        }
    }
    return out;
}

std::int64_t bytes(unsigned long long blocks, unsigned long unit) {
    // The product can exceed 64 bits, so it is formed in floating point and capped before the
    // cast.
    const long double value = static_cast<long double>(blocks) * static_cast<long double>(unit);
    return value >= static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(value);
}

}  // namespace

std::vector<Mount> MountTable::parse(const std::string& text) {
    std::vector<Mount> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional…] - type source super-options
        std::istringstream fields(line);
        // Fields are split while paths are still escaped; undoing the escapes first would break
        // /media/A\040B in two.
        std::vector<std::string> parts;
        for (std::string field; fields >> field;)
            parts.push_back(field);
        // The number of optional fields varies, so type and source are found from the lone hyphen.
        // In "41 29 8:17 / /media/a rw shared:5 - vfat /dev/sdb1 rw" it has index 7, the type 8
        // and the source 9.
        const auto separator = std::find(parts.begin(), parts.end(), "-");
        if (parts.size() < 6 || separator == parts.end() || separator - parts.begin() < 6 ||
            parts.end() - separator < 3)
            continue;
        Mount mount;
        mount.mountPoint = unescaped(parts[4]);
        mount.fileSystem = *(separator + 1);
        mount.source = unescaped(*(separator + 2));
        const auto& options = parts[5];
        mount.readOnly = options == "ro" || options.starts_with("ro,");
        if (!mount.mountPoint.starts_with("/")) continue;
        out.push_back(std::move(mount));
    }
    return out;
}

std::optional<std::vector<Mount>> MountTable::mounts() const {
    // Read without blocking: a root's table may be a FIFO. The kernel's own
    // is a regular file of no stated size, read to its end or the limit.
    const auto text = platform::SysfsValue::head(root_ / "proc/self/mountinfo", tableLimit);
    if (!text) return std::nullopt;
    return parse(*text);
}

std::optional<VolumeSpace> MountTable::space(const std::filesystem::path& mountPoint) {
    struct statvfs volume {};
    if (::statvfs(mountPoint.c_str(), &volume) != 0) return std::nullopt;
    // The block counts are in units of f_frsize; f_bsize stands in only where that is zero.
    const auto unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    return VolumeSpace{bytes(volume.f_bavail, unit), bytes(volume.f_bfree, unit), bytes(volume.f_blocks, unit)};
}

std::optional<std::string> MountTable::label(const std::string& device) const {
    std::error_code error;
    // The leading slash is dropped because appending an absolute path would replace the root. Both
    // sides are resolved through their links, so they compare as the same node.
    const auto target = std::filesystem::weakly_canonical(root_ / std::filesystem::path(device).relative_path(), error);
    if (error) return std::nullopt;
    std::filesystem::directory_iterator labels(root_ / "dev/disk/by-label", error);
    if (error) return std::nullopt;
    for (const auto& entry : labels) {
        const auto linked = std::filesystem::weakly_canonical(entry.path(), error);
        if (!error && linked == target) return labelText(entry.path().filename().string());
    }
    return std::nullopt;
}

}  // namespace pellucor::kit
