/*
 * Sets, reads, removes and lists one item's extended attributes through the l-forms of the xattr
 * calls, which act on a link itself. Names gain the prefix on the way to the kernel and lose it on
 * the way back, so attributes of other namespaces never reach a caller. Setting and removing
 * report errno, while a failed read gives none and a failed listing an empty list.
 */
#include "platform/foundation/extended_attributes.h"

#include <sys/xattr.h>

namespace pellucor::platform {

namespace {

const std::string userNamespace = "user.";

std::string stored(const std::string& name) { return userNamespace + name; }

}  // namespace

Result<void, OSError> setExtendedAttribute(const std::string& path, const std::string& name, const std::string& value) {
    if (lsetxattr(path.c_str(), stored(name).c_str(), value.data(), value.size(), 0) != 0)
        return fail(OSError::fromErrno("setxattr " + path));
    return {};
}

std::optional<std::string> extendedAttribute(const std::string& path, const std::string& name) {
    const ssize_t size = lgetxattr(path.c_str(), stored(name).c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    const ssize_t read = lgetxattr(path.c_str(), stored(name).c_str(), value.data(), value.size());
    if (read < 0) return std::nullopt;
    // The value may have shrunk since its size was asked, so the second count sets the final
    // length.
    value.resize(static_cast<size_t>(read));
    return value;
}

Result<void, OSError> removeExtendedAttribute(const std::string& path, const std::string& name) {
    if (lremovexattr(path.c_str(), stored(name).c_str()) != 0 && errno != ENODATA)
        return fail(OSError::fromErrno("removexattr " + path));
    return {};
}

std::vector<std::string> extendedAttributeNames(const std::string& path) {
    const ssize_t size = llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return {};
    std::string list(static_cast<size_t>(size), '\0');
    const ssize_t read = llistxattr(path.c_str(), list.data(), list.size());
    if (read <= 0) return {};
    std::vector<std::string> names;
    size_t start = 0;
    while (start < static_cast<size_t>(read)) {
        // Names come back to back, each ended by a zero byte; "user.a" and "security.b" give just
        // "a".
        const size_t end = list.find('\0', start);
        std::string name = list.substr(start, end - start);
        if (name.starts_with(userNamespace)) names.push_back(name.substr(userNamespace.size()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return names;
}

}  // namespace pellucor::platform
