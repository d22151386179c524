#pragma once

// Security-scoped file references of the simulated Mac: a bookmark made
// with security scope resolves with scope (and access to the folder must
// then be started and, later, stopped), a plain one only without. The
// accesses started and not yet stopped are counted, so leaks show. Any
// thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/file_bookmark.h"

namespace pellucor::platform {

struct SecurityScope {
    SecurityScope() = delete;

    static std::optional<std::string> bookmark(const std::string& path, bool withSecurityScope);
    // Resolving with security scope fails for a bookmark made without.
    static std::optional<ResolvedBookmark> resolve(std::string_view bytes, bool withSecurityScope);
    static bool startAccessing(const std::string& path);
    static void stopAccessing(const std::string& path);
    static int openAccesses();
};

}  // namespace pellucor::platform
