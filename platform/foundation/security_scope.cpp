/*
 * Makes and resolves file bookmarks, marking those with security scope by a text prefix, and
 * counts accesses started but not yet stopped. The mark is the sole difference between the two
 * kinds, so `resolve` strips it before handing the bytes to `FileBookmark`.
 */
#include "platform/foundation/security_scope.h"

#include <atomic>

namespace pellucor::platform {

namespace {

constexpr std::string_view scopedMark = "scoped:";
std::atomic<int> accesses{0};

}  // namespace

std::optional<std::string> SecurityScope::bookmark(const std::string& path, bool withSecurityScope) {
    auto bytes = FileBookmark::make(path);
    if (!bytes) return std::nullopt;
    return withSecurityScope ? std::string(scopedMark) + bytes.value() : bytes.value();
}

std::optional<ResolvedBookmark> SecurityScope::resolve(std::string_view bytes, bool withSecurityScope) {
    const bool scoped = bytes.starts_with(scopedMark);
    // A scoped bookmark also resolves without scope; only the reverse is refused.
    if (withSecurityScope && !scoped) return std::nullopt;
    if (scoped) bytes.remove_prefix(scopedMark.size());
    auto resolved = FileBookmark::resolve(bytes);
    if (!resolved) return std::nullopt;
    return resolved.value();
}

bool SecurityScope::startAccessing(const std::string&) {
    ++accesses;
    return true;
}

void SecurityScope::stopAccessing(const std::string&) { --accesses; }

int SecurityScope::openAccesses() { return accesses.load(); }

}  // namespace pellucor::platform
