#pragma once

// A now-playing monitor on the simulated Mac with the main loop on a
// virtual clock, its scripts answered by the simulated script host, and
// fake helpers: small shell programs in a temporary folder standing in for
// the interpreter that loads the bridge and for the script runner. Each
// fake notes its launch in a log.

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/dev/activity/tests/activity_test_world.h"
#include "kit/media/nowplaying/now_playing_monitor.h"
#include "kit/ui/pellucor_haptics.h"
#include "platform/desktop/haptic_feedback.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/scripting/simulated_script_host.h"

namespace pellucor::kit::testing {

class NoActuators : public HapticsLoader {
  public:
    std::optional<MultitouchActuatorFunctions> loadActuators() override { return std::nullopt; }
    std::vector<std::uint64_t> multitouchDeviceIDs() override { return {}; }
};

struct MediaTestWorld {
    MediaTestWorld()
        : activity(PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *world.bus)),
          host(std::make_shared<platform::SimulatedScriptHost>()),
          haptics(std::make_unique<NoActuators>(), performer, world.loop.clock(), [] { return std::nullopt; }) {}

    // A fake program: `body` runs under /bin/sh after noting "NAME" in the log.
    std::string fake(const std::string& name, const std::string& body) {
        const std::string path = folder / name;
        std::ofstream(path) << "#!/bin/sh\necho " << name << " >> '" << log() << "'\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string log() const { return folder / "log"; }
    std::vector<std::string> launches() const {
        std::ifstream in(log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string file(const std::string& name) const {
        std::ifstream in(folder / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A bridge fake as the interpreter (`bridge` set) or none, and a state-script fake.
    std::shared_ptr<NowPlayingMonitor> make(const std::string& bridgeBody, const std::string& scriptBody) {
        NowPlayingMonitor::Dependencies dependencies;
        dependencies.activity = activity.get();
        dependencies.haptics = &haptics;
        dependencies.performer = &performer;
        dependencies.scripts = host;
        dependencies.helper.bridgeLibrary = std::nullopt;
        if (!bridgeBody.empty()) {
            dependencies.helper.perl = fake("bridge", bridgeBody);
            dependencies.helper.bridgeLibrary = folder / "PellucorMediaBridge.dylib";
        }
        dependencies.helper.scriptRunner = fake("script", scriptBody);
        return NowPlayingMonitor::make(dependencies);
    }

    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        // Short rounds: some conditions are files that no main-loop work announces.
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!world.loop.runUntil(done, std::chrono::milliseconds(10)))
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    }

    ActivityTestWorld world;
    platform::testing::TemporaryFolder folder;
    std::shared_ptr<PellucorActivity> activity;
    std::shared_ptr<platform::SimulatedScriptHost> host;
    platform::RecordingHapticPerformer performer;
    PellucorHaptics haptics;
};

}  // namespace pellucor::kit::testing
