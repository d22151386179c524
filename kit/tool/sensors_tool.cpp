// `pellucor sensors`: the Mac's temperatures and fans as the sensors reader
// gives them, and with --describe the reader's own account of its sources.
// --hwmon (a hwmon folder, or a root holding sys/class/hwmon) and --brand try
// the reader on another machine's hardware monitors and processor.

#include <cstdio>
#include <filesystem>

#include "kit/system/sensors/mac_sensors_reader.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/desktop/system_management_controller.h"
#include "platform/foundation/clock.h"

namespace pellucor::kit {

namespace {

// Rounds to one decimal: 47.26 becomes "47.3 °C".
std::string celsius(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f °C", value);
    return text;
}

}  // namespace

int sensorsCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const bool describe = session.options.has("describe");
    const auto hwmon = session.options.value("hwmon");
    const auto brand = session.options.value("brand");
    if (!arguments.empty())
        return session.fail("usage: pellucor sensors [--describe] [--hwmon DIR] [--brand TEXT]", exitUsage);
    const auto chip = brand ? MacChip::fromBrand(*brand, false) : MacChip::current();
    // Declared before the registry built on it and before the reader, so it is destroyed after
    // both.
    platform::DeviceRegistry entries;
    platform::IORegistry ownRegistry(entries);
    if (hwmon) {
        // The error_code overload makes a path that cannot be examined count as no folder instead
        // of throwing.
        std::error_code error;
        if (!std::filesystem::is_directory(*hwmon, error))
            return session.fail("no hardware monitors folder at " + *hwmon, exitFailure);
        const auto controller = platform::SystemManagementController::fromHardwareMonitors(*hwmon);
        // A folder that yields no controller is not an error: the command goes on with ownRegistry
        // as it is. The reader below takes that registry whenever --hwmon is given, so this
        // machine's shared registry is not used as a fallback.
        if (controller) platform::SystemManagementController::install(controller, ownRegistry);
    }
    MacSensorsReader reader(
        chip, std::make_unique<MacSensorsLiveBackend>(hwmon ? ownRegistry : platform::IORegistry::shared()));
    const double now = platform::Clock::current().uptime();

    // Returns before reader.read, so the description comes without temperatures or fans.
    if (describe) {
        std::string text;
        nlohmann::json lines = nlohmann::json::array();
        for (const auto& line : reader.describe(now)) {
            text += line + "\n";
            lines.push_back(line);
        }
        session.print({{"lines", lines}}, text);
        return 0;
    }
    const auto reading = reader.read(now);
    nlohmann::json json{{"chip", chip.description()}};
    std::string text;
    for (const auto part : allMacSensorParts) {
        const auto name = std::string(rawValue(part));
        const auto& value = reading[part];
        // Every part gets its key; one without a reading is null here and "none" in the text, so
        // users of the JSON can rely on the key.
        json[name] = value ? nlohmann::json(*value) : nlohmann::json();
        text += name + ": " +
                (value ? celsius(*value) + " (" + std::string(rawValue(MacTemperatureLevels::of(*value, part))) + ")"
                       : "none") +
                "\n";
    }
    json["fans"] = nlohmann::json::array();
    for (const auto& fan : reading.fans) {
        const auto share = fan.share();
        json["fans"].push_back({{"index", fan.index},
                                {"rpm", fan.rpm},
                                {"minimum", fan.minimum},
                                {"maximum", fan.maximum ? nlohmann::json(*fan.maximum) : nlohmann::json()},
                                {"share", share ? nlohmann::json(*share) : nlohmann::json()}});
        char line[128];
        // The line shows as much as is known: range and percentage with a maximum, "from" with
        // only a minimum above zero, else the speed alone. The first form dereferences share too,
        // so it relies on share() having a value whenever maximum does. A share of 0.25 prints as
        // 25%, while the JSON keeps the fraction.
        if (fan.maximum)
            std::snprintf(line, sizeof line, "fan %lld: %.0f rpm (%.0f to %.0f, %.0f%%)\n",
                          static_cast<long long>(fan.index), fan.rpm, fan.minimum, *fan.maximum, *share * 100);
        else if (fan.minimum > 0)
            std::snprintf(line, sizeof line, "fan %lld: %.0f rpm (from %.0f)\n", static_cast<long long>(fan.index),
                          fan.rpm, fan.minimum);
        else
            std::snprintf(line, sizeof line, "fan %lld: %.0f rpm\n", static_cast<long long>(fan.index), fan.rpm);
        text += line;
    }
    // The JSON says the same with an empty array.
    if (reading.fans.empty()) text += "fans: none\n";
    session.print(json, text);
    return 0;
}

}  // namespace pellucor::kit
