#include "platform/desktop/sysfs_value.h"

#include <charconv>

#include "platform/foundation/files.h"

namespace pellucor::platform {

std::optional<std::string> SysfsValue::contents(const std::filesystem::path& file, std::size_t limit) {
    auto bytes = readFile(file.string(), limit);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::optional<std::string> SysfsValue::text(const std::filesystem::path& file, std::size_t lineLimit) {
    auto value = contents(file);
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
    if (error != std::errc() || end != last || end == first) return std::nullopt;
    return parsed;
}

}  // namespace pellucor::platform
