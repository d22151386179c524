/*
 * Translates a few Mac setting names into Linux lookups, as text from /proc and sysfs or as a
 * number worked out from uname. Nothing is cached here, so each call asks its source again.
 */
#include "platform/desktop/kernel_settings.h"

#include <sys/utsname.h>

#include <sstream>
#include <string_view>

#include "platform/desktop/sysfs_value.h"

namespace pellucor::platform {
namespace {

// The first processor's lines are all it needs.
constexpr std::size_t processorTableHead = 65536;

std::optional<std::string> processorBrand() {
    std::istringstream in(SysfsValue::head("/proc/cpuinfo", processorTableHead).value_or(""));
    std::string line;
    // x86 says "model name", some ARM kernels "Model" or nothing at all.
    for (int count = 0; count < 4096 && std::getline(in, line); ++count) {
        if (!line.starts_with("model name") && !line.starts_with("Model")) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // For "model name : Example CPU" this skips the blank after the colon and gives "Example
        // CPU". A line with nothing after its colon is passed over and the search goes on.
        const auto value = line.find_first_not_of(" \t", colon + 1);
        if (value != std::string::npos) return line.substr(value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> KernelSettings::text(const std::string& name) {
    if (name == "machdep.cpu.brand_string") return processorBrand();
    if (name == "hw.model") return SysfsValue::text("/sys/devices/virtual/dmi/id/product_name");
    return std::nullopt;
}

std::optional<std::int32_t> KernelSettings::int32(const std::string& name) {
    if (name != "hw.optional.arm64") return std::nullopt;
    utsname system{};
    if (::uname(&system) != 0) return std::nullopt;
    // Other machine names answer 0, which differs from none, the answer for a failed uname.
    return std::string_view(system.machine) == "aarch64" ? 1 : 0;
}

}  // namespace pellucor::platform
