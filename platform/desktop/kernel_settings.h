#pragma once

// The kernel settings the system readers ask for by name, as the simulated
// Mac answers them from Linux: the processor's brand from /proc/cpuinfo,
// whether it is 64-bit ARM, and the machine's model from the firmware's
// tables. A name it does not know has no value.

#include <cstdint>
#include <optional>
#include <string>

namespace pellucor::platform {

struct KernelSettings {
    KernelSettings() = delete;
    static std::optional<std::string> text(const std::string& name);
    static std::optional<std::int32_t> int32(const std::string& name);
};

}  // namespace pellucor::platform
