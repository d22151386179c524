// `pellucor storage`: the startup disk's space and level, read as its
// monitor reads it; with --watch, each change the five-minute reads bring.

#include "kit/system/storage/startup_disk.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

// Indexed by the level's numeric value, so the names must keep the order of its enumeration, and a
// new level needs a name here.
constexpr const char* storageLevelNames[] = {"roomy", "nearly full", "full"};

void print(ToolSession& session, const StartupDiskSpace& space) {
    const auto level = storageLevelNames[static_cast<int>(space.level())];
    char used[16];
    // `used()` is a fraction: 0.873 prints as "87.3%", while the JSON keeps 0.873.
    std::snprintf(used, sizeof used, "%.1f%%", space.used() * 100);
    session.print({{"name", space.name},
                   {"free", space.free},
                   {"total", space.total},
                   {"empty", space.empty},
                   {"purgeable", space.purgeable()},
                   {"used", space.used()},
                   {"level", level}},
                  space.name + ": " + StorageSizeText::size(space.free) + " free of " +
                      StorageSizeText::size(space.total) + " (" + used + " used, " + level + ")\n");
}

}  // namespace

int storageCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (!arguments.empty()) return session.fail("usage: pellucor storage", exitUsage);
    const auto monitor = StartupDiskMonitor::shared();
    monitor->setWanted(true, "pellucor");
    // Two ways to fail: the read is still going after 30 seconds, or it ended and left no value.
    // Past this test the double dereference below has a value to reach.
    if (!session.runUntil([&] { return !monitor->isReading(); }, 30) || !monitor->space()->has_value())
        return session.fail("the startup disk's space could not be read", exitFailure);
    print(session, **monitor->space());
    if (!session.options.watch) return 0;
    bool first = true;
    auto subscription = monitor->space().subscribe([&](const std::optional<StartupDiskSpace>& space) {
        // The first call is dropped, as the space has just been printed. The exchange stands first
        // in the test so that the flag is cleared even when that call brings no value; later calls
        // without one print nothing.
        if (!std::exchange(first, false) && space) print(session, *space);
    });
    session.watch();
    monitor->setWanted(false, "pellucor");
    return 0;
}

}  // namespace pellucor::kit
