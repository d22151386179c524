#pragma once

// The version of the simulated operating system, which views check before
// they use features of newer systems. It starts at 15.0.0 (a system before
// the platform's own glass); tests and scripts set it.

#include <compare>

namespace pellucor::platform {

struct OperatingSystemVersion {
    int majorVersion = 15;
    int minorVersion = 0;
    int patchVersion = 0;
    friend constexpr auto operator<=>(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

struct OperatingSystem {
    OperatingSystem() = delete;
    static OperatingSystemVersion version();
    static void setVersion(OperatingSystemVersion version);
    static bool isAtLeast(OperatingSystemVersion version) { return OperatingSystem::version() >= version; }
};

}  // namespace pellucor::platform
