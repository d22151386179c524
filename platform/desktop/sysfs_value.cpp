/*
 * Reads small text files in layers: the whole content through the shared file reader, then its
 * first line trimmed, then that line parsed as a number. Each layer passes a failure of the one
 * below on as no value. The bounded prefix read stands apart with its own descriptor loop, since
 * there reaching the limit ends the read instead of refusing the file.
 */
#include "platform/desktop/sysfs_value.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/foundation/files.h"

namespace pellucor::platform {

std::optional<std::string> SysfsValue::contents(const std::filesystem::path& file, std::size_t limit) {
    auto bytes = readFile(file.string(), limit);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::optional<std::string> SysfsValue::head(const std::filesystem::path& file, std::size_t limit) {
    // O_NONBLOCK: a FIFO must not hang the open; only a regular file is read.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> out;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        // Grown a chunk at a time: a large limit costs only what the file holds.
        constexpr std::size_t chunk = 65536;
        std::string bytes;
        bool failed = false;
        while (bytes.size() < limit) {
            const std::size_t filled = bytes.size();
            bytes.resize(filled + std::min(chunk, limit - filled));
            const auto count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
            // Cuts the string back to what arrived, so after an interrupted read the retry starts
            // at the same offset.
            bytes.resize(filled + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
            if (count < 0 && errno == EINTR) continue;
            failed = count < 0;
            if (count <= 0) break;
        }
        // An error midway drops the bytes already gathered.
        if (!failed) out = std::move(bytes);
    }
    ::close(descriptor);
    return out;
}

std::optional<std::string> SysfsValue::text(const std::filesystem::path& file, std::size_t lineLimit) {
    auto value = contents(file);
    // The search covers the whole content, so a NUL after the first line refuses the file too.
    if (!value || value->find('\0') != std::string::npos) return std::nullopt;
    if (auto end = value->find('\n'); end != std::string::npos) value->resize(end);
    while (!value->empty() && (value->back() == ' ' || value->back() == '\t' || value->back() == '\r'))
        value->pop_back();
    if (value->empty() || value->size() > lineLimit) return std::nullopt;
    return value;
}

std::optional<std::int64_t> SysfsValue::integer(const std::filesystem::path& file) {
    auto value = text(file);
    if (!value) return std::nullopt;
    std::int64_t parsed = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    auto [end, error] = std::from_chars(first, last, parsed);
    // The number must fill the line: "-40" gives -40, while "45.5", "+5" and " 7" give none.
    if (error != std::errc() || end != last || end == first) return std::nullopt;
    return parsed;
}

}  // namespace pellucor::platform
