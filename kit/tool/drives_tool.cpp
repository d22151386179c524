// `pellucor drives`: the mounted external drives with their space, as the
// drives monitor lists them; with --watch, each change of the list.

#include "kit/system/storage/external_drives.h"
#include "kit/system/storage/startup_disk.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

void print(ToolSession& session, const std::vector<ExternalDrive>& drives) {
    nlohmann::json list = nlohmann::json::array();
    std::string text = drives.empty() ? "no external drives\n" : "";
    for (const auto& drive : drives) {
        list.push_back({{"path", drive.path},
                        {"name", drive.name},
                        {"free", drive.free},
                        {"total", drive.total},
                        {"nearlyFull", drive.isNearlyFull()}});
        text += drive.name + " (" + drive.path + "): " + StorageSizeText::size(drive.free) + " free of " +
                StorageSizeText::size(drive.total) + (drive.isNearlyFull() ? ", nearly full" : "") + "\n";
    }
    session.print({{"drives", list}}, text);
}

}  // namespace

int drivesCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (!arguments.empty()) return session.fail("usage: pellucor drives", exitUsage);
    SimulatedVolumeService service;
    const auto drives = ExternalDrivesMonitor::scanVolumes(service);
    if (!drives) return session.fail("the mounted volumes could not be listed", exitFailure);
    print(session, *drives);
    if (!session.options.watch) return 0;
    const auto monitor = ExternalDrivesMonitor::shared();
    bool first = true;
    auto subscription = monitor->drives().subscribe([&](const std::vector<ExternalDrive>& list) {
        if (!std::exchange(first, false)) print(session, list);
    });
    monitor->setWanted(true, "pellucor");
    session.watch();
    monitor->setWanted(false, "pellucor");
    return 0;
}

}  // namespace pellucor::kit
