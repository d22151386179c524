// `pellucor drives [eject PATH [--force]]`: the mounted external drives with
// their space, as the drives monitor lists them; with --watch, each change
// of the list. `eject` unmounts and ejects a listed drive for real (udisks2,
// else umount2), and says so only once it is done: a forced one only once the
// file system is gone, else what still holds it.

#include "kit/system/storage/external_drives.h"
#include "kit/system/storage/linux_volume_service.h"
#include "kit/tool/drives_text.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

void print(ToolSession& session, const std::vector<ExternalDrive>& drives) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& drive : drives) {
        list.push_back({{"path", drive.path},
                        {"name", drive.name},
                        {"free", drive.free},
                        {"total", drive.total},
                        {"nearlyFull", drive.isNearlyFull()}});
    }
    session.print({{"drives", list}}, DrivesText::list(drives));
}

int ejectDrive(ToolSession& session, const std::vector<ExternalDrive>& drives, const std::string& path, bool force,
               LinuxVolumeService& service) {
    const auto drive =
        std::find_if(drives.begin(), drives.end(), [&](const ExternalDrive& each) { return each.path == path; });
    if (drive == drives.end()) return session.fail("no external drive is mounted at " + path, exitFailure);
    const auto forced = force ? service.forceEject(path) : ForcedEject{};
    const bool ejected = force ? forced.outcome != ForcedEject::Outcome::refused : service.unmountAndEject(path);
    if (!ejected)
        return session.fail(
            drive->name + " was not ejected: " + service.lastRefusal() + (force ? "" : " (try --force)"), exitFailure);
    // A lazy detach: writes still land on the device, so pulling it loses them.
    if (forced.outcome == ForcedEject::Outcome::detachedInUse)
        return session.fail(ForcedEject::inUseText(drive->name, forced.holders), exitFailure);
    session.print({{"ejected", path}}, outsideField(drive->name) + " ejected\n");
    return 0;
}

}  // namespace

int drivesCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const bool eject = !arguments.empty() && arguments[0] == "eject";
    const bool force = session.options.has("force");
    if (eject ? arguments.size() != 2 || arguments[1].empty() : !arguments.empty())
        return session.fail("usage: pellucor drives [eject PATH [--force]]", exitUsage);
    LinuxVolumeService service;
    const auto drives = ExternalDrivesMonitor::scanVolumes(service);
    if (!drives) return session.fail("the mounted volumes could not be listed", exitFailure);
    if (eject) return ejectDrive(session, *drives, arguments[1], force, service);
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
