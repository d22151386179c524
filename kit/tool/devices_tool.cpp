// `pellucor devices [--sysfs DIR]`: the batteries of the Mac's accessories
// and the connected devices as their monitors publish them, from the
// power-supply folder (or another laid out the same way), the device
// registry (filled with the accessories that folder shows) and audio devices. `--watch` prints both again whenever
// either changes.

#include <filesystem>

#include "kit/system/batteries/accessory_battery_monitor.h"
#include "kit/system/devices/connected_devices_monitor.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/desktop/accessory_power_notices.h"
#include "platform/desktop/sysfs_accessories.h"
#include "platform/desktop/sysfs_power_sources.h"

namespace pellucor::kit {

namespace {

// " 80%", " L 80% charging" and the like, one for each battery.
std::string levelText(std::optional<std::string_view> title, std::int64_t percent, bool isCharging) {
    return std::string(" ") + (title ? std::string(*title) + " " : "") + std::to_string(percent) + "%" +
           (isCharging ? " charging" : "");
}

void print(ToolSession& session, const std::vector<AccessoryBattery>& batteries,
           const std::vector<ConnectedDevice>& devices) {
    nlohmann::json accessories = nlohmann::json::array();
    std::string text = "accessory batteries\n";
    for (const auto& battery : batteries) {
        nlohmann::json parts = nlohmann::json::array();
        std::string line = "  " + battery.name + " (" + std::string(battery.kind.title()) + ")";
        for (const auto& part : battery.parts) {
            auto title = AccessoryBattery::Part::title(part.role);
            parts.push_back({{"role", title ? std::string(*title) : "Main"},
                             {"percent", part.percent},
                             {"isCharging", part.isCharging}});
            line += levelText(title, part.percent, part.isCharging);
        }
        accessories.push_back({{"id", battery.id},
                               {"name", battery.name},
                               {"kind", std::string(battery.kind.rawValue())},
                               {"symbol", std::string(battery.symbol())},
                               {"parts", parts}});
        text += line + "\n";
    }
    if (batteries.empty()) text += "  none\n";

    nlohmann::json connected = nlohmann::json::array();
    text += "connected devices\n";
    for (const auto& device : devices) {
        nlohmann::json levels = nlohmann::json::array();
        std::string line = "  " + device.name + " (" + std::string(device.kind.title()) + ")";
        for (const auto& [part, level] : device.parts()) {
            auto title = ConnectedDevice::shortTitle(part);
            levels.push_back({{"part", title ? std::string(*title) : "Main"},
                              {"percent", level.percent},
                              {"isCharging", level.isCharging}});
            line += levelText(title, level.percent, level.isCharging);
        }
        connected.push_back({{"id", device.id},
                             {"name", device.name},
                             {"kind", std::string(device.kind.rawValue())},
                             {"symbol", std::string(device.kind.symbol())},
                             {"levels", levels}});
        text += line + "\n";
    }
    if (devices.empty()) text += "  none\n";
    session.print({{"accessories", accessories}, {"devices", connected}}, text);
}

}  // namespace

int devicesCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    auto sources = AccessoryBatteryReader::systemSources();
    std::string folder = platform::SysfsPowerSources::kDefaultRoot;
    if (const auto sysfs = session.options.value("sysfs"); sysfs && arguments.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(*sysfs, error))
            return session.fail("no power-supply folder at " + *sysfs, exitFailure);
        folder = *sysfs;
        sources.powerSources = std::make_shared<platform::SysfsPowerSources>(folder);
    } else if (!arguments.empty()) {
        return session.fail("usage: pellucor devices [--sysfs DIR]", exitUsage);
    }
    // Linux's connected accessories are those its power supplies show.
    platform::SysfsAccessories accessories(platform::DeviceRegistry::shared(), folder);
    auto batteries = AccessoryBatteryMonitor::make([sources] { return AccessoryBatteryReader::read(sources); });
    auto devices = ConnectedDevicesMonitor::make(ConnectedDevicesMonitor::systemRead(sources.powerSources));
    // In this process the simulated Mac posts the accessories' notices from
    // the power-supply folder's changes; it looks before the first reads, so
    // no change after them goes unheard.
    std::unique_ptr<platform::AccessoryPowerNotices> notices;
    if (session.options.watch)
        notices = platform::AccessoryPowerNotices::start(sources.powerSources, platform::SystemNotify::shared(),
                                                         [&] { accessories.refresh(); });
    batteries->setDemand("pellucor", true);
    devices->setWanted(true, "pellucor");
    session.runUntil([&] { return batteries->hasRead.value() && devices->hasRead.value(); }, 10);
    auto show = [&] { print(session, batteries->devices.value(), devices->devices.value()); };
    show();
    if (session.options.watch) {
        // A new subscriber hears the value now, which is already shown.
        bool subscribed = false;
        auto changed = [&](const auto&) {
            if (subscribed) show();
        };
        auto batteriesChanged = batteries->devices.subscribe(changed);
        auto devicesChanged = devices->devices.subscribe(changed);
        subscribed = true;
        session.watch();
    }
    batteries->setDemand("pellucor", false);
    devices->setWanted(false, "pellucor");
    return 0;
}

}  // namespace pellucor::kit
