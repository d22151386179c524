#pragma once

// Which Mac this is: its model and chip from the hardware report tool, the
// system's version, and the name of a symbol that pictures the model. Every
// read runs the tool afresh and blocks for as long as it runs.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/desktop/operating_system.h"

namespace pellucor::kit {

struct MacAbout {
    static constexpr const char* reportTool = "/usr/sbin/system_profiler";
    static constexpr const char* fallbackModel = "Mac";

    std::string model = fallbackModel;
    std::optional<std::string> chip;
    std::string system;

    bool operator==(const MacAbout&) const = default;

    static MacAbout read();
    // The same with the report tool at another path (tests run their own).
    static MacAbout read(const std::string& tool);
    static std::pair<std::optional<std::string>, std::optional<std::string>> parseHardware(std::string_view bytes);
    static std::string systemText(platform::OperatingSystemVersion version);
    static std::string symbol(std::string_view model);
    std::string symbol() const { return symbol(model); }
};

}  // namespace pellucor::kit
