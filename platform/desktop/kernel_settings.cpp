#include "platform/desktop/kernel_settings.h"

#include <sys/utsname.h>

#include <fstream>
#include <string_view>

namespace pellucor::platform {
namespace {

std::optional<std::string> firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line.empty()) return std::nullopt;
    return line;
}

std::optional<std::string> processorBrand() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    // x86 says "model name", some ARM kernels "Model" or nothing at all.
    for (int count = 0; count < 4096 && std::getline(in, line); ++count) {
        if (!line.starts_with("model name") && !line.starts_with("Model")) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto value = line.find_first_not_of(" \t", colon + 1);
        if (value != std::string::npos) return line.substr(value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> KernelSettings::text(const std::string& name) {
    if (name == "machdep.cpu.brand_string") return processorBrand();
    if (name == "hw.model") return firstLine("/sys/devices/virtual/dmi/id/product_name");
    return std::nullopt;
}

std::optional<std::int32_t> KernelSettings::int32(const std::string& name) {
    if (name != "hw.optional.arm64") return std::nullopt;
    utsname system{};
    if (::uname(&system) != 0) return std::nullopt;
    return std::string_view(system.machine) == "aarch64" ? 1 : 0;
}

}  // namespace pellucor::platform
