#pragma once

// The one object behind the container panels: whether an engine is
// installed, stopped or running, its containers, the actions under way and
// the ones that failed, and the launch of the engine application. Polls
// every 30 s while some client wants it (3 s while the engine starts),
// reads through the docker command line on worker threads and publishes on
// the main thread only what changed. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_poller.h"
#include "kit/dev/containers/container_engine.h"
#include "platform/foundation/date.h"
#include "platform/foundation/published.h"

namespace pellucor::kit {

class ContainerEngineMonitor : public std::enable_shared_from_this<ContainerEngineMonitor> {
  public:
    enum class Engine { unknown, notInstalled, stopped, running };
    struct App {
        std::string name;
        std::string url;
        friend bool operator==(const App&, const App&) = default;
    };

    static constexpr double pollInterval = 30;
    static constexpr double startingInterval = 3;
    static constexpr double longestStart = 120;
    static constexpr double failureShown = 8;
    static constexpr double demoActionDelay = 1.2;
    static constexpr const char* orbStackBundle = "dev.kdrag0n.MacVirt";
    static constexpr const char* dockerDesktopBundle = "com.docker.docker";

    static ContainerEngineMonitor& shared();
    static std::shared_ptr<ContainerEngineMonitor> make(ContainerEngineSetup setup,
                                                        PellucorActivity& activity = PellucorActivity::shared());
    ContainerEngineMonitor(const ContainerEngineMonitor&) = delete;
    ContainerEngineMonitor& operator=(const ContainerEngineMonitor&) = delete;

    platform::Published<Engine> engine{Engine::unknown};
    platform::Published<std::vector<EngineContainer>> containers;
    platform::Published<std::map<std::string, EngineContainerAction>> actions;
    platform::Published<std::map<std::string, EngineContainerFailure>> failures;
    platform::Published<bool> starting{false};
    platform::Published<std::optional<App>> app;
    // The docker executable was found but could not be started at the last scan.
    platform::Published<bool> toolFailed{false};

    void setWanted(const std::string& key, bool wanted);
    // A scan, unless one is in flight or the demonstration is shown.
    void refresh();
    void perform(EngineContainerAction action, const EngineContainer& container);
    void startEngine();
    void openEngineApp();
    std::vector<EngineContainer> runningContainers() const;
    void setDemo(std::optional<std::vector<EngineContainer>> demo, Engine engine);

    bool isDemo() const { return isDemo_; }
    const std::optional<std::string>& cli() const { return cli_; }
    int asked() const { return asked_; }
    int shown() const { return shown_; }
    int asking() const { return asking_; }
    // The last scan shown got no answer in time: the engine's state is a
    // guess (stopped, or the last one known).
    bool unanswered() const { return unanswered_; }
    // Why the last scan shown got no list from docker (it could not be run,
    // or failed); empty when it got one, or the engine's socket was down.
    const std::string& failure() const { return failure_; }
    DevPoller& poller();

    static std::string_view name(Engine engine);

  private:
    ContainerEngineMonitor(ContainerEngineSetup setup, PellucorActivity& activity);
    void rescan();
    void apply(ContainerEngineScan scan, int generation);
    void adopt(std::optional<std::string> cli, ContainerEngineKind kind);
    void publish(Engine engine, std::vector<EngineContainer> list);
    std::optional<App> engineApp(ContainerEngineKind kind) const;
    void actionFinished(const std::string& id, std::optional<std::string> error);
    void recordFailure(const std::string& id, EngineContainerFailure failure);
    void endAction(const std::string& id);

    ContainerEngineSetup setup_;
    PellucorActivity& activity_;
    bool isDemo_ = false;
    std::optional<std::string> cli_;
    std::optional<ContainerEngineKind> kind_;
    int asked_ = 0;
    int shown_ = 0;
    int asking_ = 0;
    bool unanswered_ = false;
    std::string failure_;
    platform::Date startedAt_ = platform::Date::distantPast();
    std::map<std::string, int> settling_;
    std::map<std::string, platform::Date> failureTimes_;
    std::shared_ptr<DevPoller> poller_;
};

}  // namespace pellucor::kit
