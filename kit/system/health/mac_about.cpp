#include "kit/system/health/mac_about.h"

#include <nlohmann/json.hpp>

#include <array>

#include "kit/system/batteries/lower_cased.h"
#include "kit/system/health/tool_output.h"

namespace pellucor::kit {
namespace {

// A JSON string trimmed of spaces and tabs (line breaks stay); empty is none.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

MacAbout MacAbout::read() { return read(reportTool); }

MacAbout MacAbout::read(const std::string& tool) {
    MacAbout about;
    about.system = systemText(platform::OperatingSystem::version());
    if (const auto output =
            toolOutput(tool, {"SPHardwareDataType", "-json", "-detailLevel", "mini"}, systemToolTimeout)) {
        auto [model, chip] = parseHardware(*output);
        if (model) about.model = std::move(*model);
        about.chip = std::move(chip);
    }
    return about;
}

std::pair<std::optional<std::string>, std::optional<std::string>> MacAbout::parseHardware(std::string_view bytes) {
    // nlohmann's parser nests without limit; a report is a few levels deep.
    constexpr int depthLimit = 64;
    int depth = 0;
    bool tooDeep = false;
    const auto parsed = nlohmann::json::parse(
        bytes.begin(), bytes.end(),
        [&](int level, nlohmann::json::parse_event_t, nlohmann::json&) {
            depth = level;
            if (depth > depthLimit) tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep || parsed.is_discarded() || !parsed.is_object()) return {};
    const auto list = parsed.find("SPHardwareDataType");
    if (list == parsed.end() || !list->is_array() || list->empty()) return {};
    for (const auto& element : *list)
        if (!element.is_object()) return {};
    const auto& first = list->front();
    auto chip = textMember(first, "chip_type");
    if (!chip) chip = textMember(first, "cpu_type");
    return {textMember(first, "machine_name"), std::move(chip)};
}

std::string MacAbout::systemText(platform::OperatingSystemVersion version) {
    auto text = "macOS " + std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion);
    if (version.patchVersion >= 1) text += "." + std::to_string(version.patchVersion);
    return text;
}

std::string MacAbout::symbol(std::string_view model) {
    static constexpr std::array<std::pair<const char*, const char*>, 4> rules{{{"macbook", "laptopcomputer"},
                                                                               {"mac mini", "macmini"},
                                                                               {"mac studio", "macstudio"},
                                                                               {"mac pro", "macpro.gen3"}}};
    const auto lower = lowerCased(model);
    for (const auto& [part, name] : rules)
        if (lower.find(part) != std::string::npos) return name;
    return "desktopcomputer";
}

}  // namespace pellucor::kit
