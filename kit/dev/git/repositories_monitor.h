#pragma once

// The one object through which clients watch git working copies. Each
// client registers the paths it shows under a key of its own; the monitor
// reads each newly wanted path at once and every wanted path every 30 s
// while not paused, one read at a time on its git queue, and publishes each
// path's state on the main thread when it changed. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_poller.h"
#include "kit/dev/git/repository_reader.h"
#include "platform/foundation/published.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class RepositoriesMonitor : public std::enable_shared_from_this<RepositoriesMonitor> {
  public:
    static constexpr double interval = 30;
    static constexpr const char* queueLabel = "app.ostermere.git";

    using States = std::map<std::string, RepositoryState>;
    using FindGit = std::function<std::optional<std::string>()>;

    static RepositoriesMonitor& shared();
    // A monitor of its own (tests, the command line): git found by `findGit`.
    static std::shared_ptr<RepositoriesMonitor> make(FindGit findGit,
                                                     PellucorActivity& activity = PellucorActivity::shared());
    RepositoriesMonitor(const RepositoriesMonitor&) = delete;
    RepositoriesMonitor& operator=(const RepositoriesMonitor&) = delete;

    platform::Published<States> states;
    // Whether git was usable at the last read; none before the first read
    // ends and right after the demonstration ends.
    platform::Published<std::optional<bool>> hasGit;

    // Registers the client's paths, or withdraws them with none.
    void setWanted(std::optional<std::vector<std::string>> paths, const std::string& key);
    void refresh();
    // The top folder of the working copy holding `path`, or none; the answer
    // comes on the main loop, after the reads already queued.
    void topFolder(const std::string& path, std::function<void(std::optional<std::string>)> completion);
    // States given by the caller in place of real reads, or none to end that.
    void showDemo(std::optional<States> demo);

    bool isDemo() const { return isDemo_; }
    const std::optional<std::string>& git() const { return git_; }
    bool isReading(const std::string& path) const { return reading_.contains(path); }
    // Every path some client wants.
    std::set<std::string> wantedPaths() const;

  private:
    RepositoriesMonitor(FindGit findGit, PellucorActivity& activity);
    DevPoller& poller();
    void pollAll();
    void read(const std::string& path);
    void publish(const std::string& path, std::optional<std::string> git, RepositoryState state);

    FindGit findGit_;
    PellucorActivity& activity_;
    bool isDemo_ = false;
    std::optional<std::string> git_;
    std::map<std::string, std::vector<std::string>> wanted_;
    std::set<std::string> reading_;
    std::shared_ptr<DevPoller> poller_;
    // Last, so it is ended (running what was handed over) before the rest.
    platform::SerialQueue queue_;
};

}  // namespace pellucor::kit
