#pragma once

// Which Mac this is: its model and chip from the hardware report tool, the
// system's version, and the name of a symbol that pictures the model. Every
// read runs the tool afresh and blocks for as long as it runs.
//
// Where the tool does not answer (Linux has none), the machine itself: the
// system from os-release, the chip from /proc/cpuinfo and the model from the
// firmware's DMI table, whose chassis type tells a portable; a machine
// without DMI (a virtual one) is a neutral "Computer", never a Mac.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/desktop/operating_system.h"

namespace pellucor::kit {

struct MacAbout {
    static constexpr const char* reportTool = "/usr/sbin/system_profiler";
    static constexpr const char* fallbackModel = "Mac";
    static constexpr const char* machineFallbackModel = "Computer";
    static constexpr const char* machineFallbackSystem = "Linux";

    std::string model = fallbackModel;
    std::optional<std::string> chip;
    std::string system;
    // Known from the machine's chassis; otherwise the model tells.
    std::optional<bool> portable;

    bool operator==(const MacAbout&) const = default;
    // Whether nothing was read: every field is a fallback.
    bool isFallback() const {
        return !chip && !portable && (model == fallbackModel || model == machineFallbackModel) &&
               (system.empty() || system == machineFallbackSystem);
    }

    static MacAbout read();
    // The same with the report tool at another path (tests run their own),
    // and the machine's facts below another root.
    static MacAbout read(const std::string& tool, const std::filesystem::path& machineRoot = "/");
    static MacAbout readMachine(const std::filesystem::path& root);
    // PRETTY_NAME (else NAME) of an os-release file, its quoting undone.
    static std::optional<std::string> parseOSRelease(std::string_view text);
    // The first processor's model name in /proc/cpuinfo.
    static std::optional<std::string> parseProcessorModel(std::string_view text);
    static std::pair<std::optional<std::string>, std::optional<std::string>> parseHardware(std::string_view bytes);
    static std::string systemText(platform::OperatingSystemVersion version);
    static std::string symbol(std::string_view model);
    std::string symbol() const;
};

}  // namespace pellucor::kit
