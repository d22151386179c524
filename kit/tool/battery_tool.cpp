// `pellucor battery [--sysfs DIR]`: the Mac's battery as its monitor
// publishes it, from the kernel's power-supply folder or another laid out
// the same way.

#include <filesystem>

#include "kit/system/batteries/mac_battery_monitor.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/desktop/sysfs_power_sources.h"

namespace pellucor::kit {

namespace {

// The JSON keeps its general keys with or without a battery; the two time-left keys are added only
// when there is one. Optional figures go through optionalJson, so their keys are present even when
// the figure is not.
void print(ToolSession& session, const MacBatteryStatus& status) {
    nlohmann::json json = {{"hasBattery", status.hasBattery},
                           {"percent", status.percent},
                           {"isCharging", status.isCharging},
                           {"isPluggedIn", status.isPluggedIn},
                           {"isFullyCharged", status.isFullyCharged},
                           {"minutesToFull", optionalJson(status.minutesToFull)},
                           {"minutesToEmpty", optionalJson(status.minutesToEmpty)},
                           {"isEstimating", status.isEstimating},
                           {"isLowPowerMode", status.isLowPowerMode},
                           {"adapterWatts", optionalJson(status.adapterWatts)},
                           {"title", status.statusTitle()},
                           {"symbol", status.symbol()},
                           {"label", status.accessibilityLabel()}};
    if (!status.hasBattery) {
        session.print(json, "no battery\n");
        return;
    }
    auto detail = status.timeLeftDetail();
    json["timeLeft"] = status.timeLeftText();
    json["timeLeftDetail"] = detail ? nlohmann::json(*detail) : nlohmann::json(nullptr);
    std::string text = status.accessibilityLabel() + "\n";
    if (detail) text += *detail + "\n";
    if (status.adapterWatts) text += std::to_string(*status.adapterWatts) + " W adapter\n";
    session.print(json, text);
}

}  // namespace

int batteryCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    std::string root = platform::SysfsPowerSources::kDefaultRoot;
    // The folder is looked at only when no words were given, so a stray word gets the usage line
    // even beside a wrong --sysfs.
    if (const auto sysfs = session.options.value("sysfs"); sysfs && arguments.empty()) {
        root = *sysfs;
        std::error_code error;
        // The error_code form reports a failed lookup as false instead of throwing, so a missing
        // and an unreachable folder give the same message.
        if (!std::filesystem::is_directory(root, error))
            return session.fail("no power-supply folder at " + root, exitFailure);
    } else if (!arguments.empty()) {
        return session.fail("usage: pellucor battery [--sysfs DIR]", exitUsage);
    }
    MacBatteryMonitor monitor(std::make_shared<platform::SysfsPowerSources>(root));
    // A single print reads the status straight after construction and registers no demand.
    if (!session.options.watch) {
        print(session, monitor.status.value());
        return 0;
    }
    // The first delivery is the status now; then each change.
    auto subscription = monitor.status.subscribe([&](const MacBatteryStatus& status) { print(session, status); });
    // Demand is raised once the subscription stands, so changes that follow from it are printed
    // too. It is dropped under the same name after the watch ends.
    monitor.setDemand("pellucor", true);
    session.watch();
    monitor.setDemand("pellucor", false);
    return 0;
}

}  // namespace pellucor::kit
