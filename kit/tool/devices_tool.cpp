// `pellucor devices [--sysfs DIR]`: the batteries of the Mac's accessories
// as their monitor publishes them, from the power-supply folder (or another
// laid out the same way), the simulated device registry and audio devices.

#include <filesystem>

#include "kit/system/batteries/accessory_battery_monitor.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/desktop/sysfs_power_sources.h"

namespace pellucor::kit {

namespace {

void print(ToolSession& session, const std::vector<AccessoryBattery>& batteries) {
    nlohmann::json list = nlohmann::json::array();
    std::string text;
    for (const auto& battery : batteries) {
        nlohmann::json parts = nlohmann::json::array();
        std::string line = battery.name + " (" + std::string(battery.kind.title()) + ")";
        for (const auto& part : battery.parts) {
            auto title = AccessoryBattery::Part::title(part.role);
            parts.push_back({{"role", title ? std::string(*title) : "Main"},
                             {"percent", part.percent},
                             {"isCharging", part.isCharging}});
            line += std::string(" ") + (title ? std::string(*title) + " " : "") + std::to_string(part.percent) + "%" +
                    (part.isCharging ? " charging" : "");
        }
        list.push_back({{"id", battery.id},
                        {"name", battery.name},
                        {"kind", std::string(battery.kind.rawValue())},
                        {"symbol", std::string(battery.symbol())},
                        {"parts", parts}});
        text += line + "\n";
    }
    session.print({{"accessories", list}}, text.empty() ? "no accessories\n" : text);
}

}  // namespace

int devicesCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    auto sources = AccessoryBatteryReader::systemSources();
    if (arguments.size() == 2 && arguments[0] == "--sysfs") {
        std::error_code error;
        if (!std::filesystem::is_directory(arguments[1], error))
            return session.fail("no power-supply folder at " + arguments[1], exitFailure);
        sources.powerSources = std::make_shared<platform::SysfsPowerSources>(arguments[1]);
    } else if (!arguments.empty()) {
        return session.fail("usage: pellucor devices [--sysfs DIR]", exitUsage);
    }
    auto monitor = AccessoryBatteryMonitor::make([sources] { return AccessoryBatteryReader::read(sources); });
    monitor->setDemand("pellucor", true);
    session.runUntil([&] { return monitor->hasRead.value(); }, 10);
    if (!session.options.watch) {
        print(session, monitor->devices.value());
        return 0;
    }
    // The power-supply folder's change notice stands in for the platform's
    // accessory notices here.
    auto change = sources.powerSources->notifyOnChange([&] { monitor->refresh(); });
    auto subscription = monitor->devices.subscribe([&](const auto& batteries) { print(session, batteries); });
    session.watch();
    monitor->setDemand("pellucor", false);
    return 0;
}

}  // namespace pellucor::kit
