#pragma once

// The one object through which clients watch the user's local servers.
// While any client wants it, it rescans every 10 s (never while the kit is
// paused), through lsof on a worker thread, and publishes the list on the
// main thread when it changed. It opens a server in the browser and stops
// its process. Main thread only.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_poller.h"
#include "kit/dev/servers/local_server.h"
#include "platform/foundation/published.h"

namespace pellucor::kit {

class LocalServersMonitor : public std::enable_shared_from_this<LocalServersMonitor> {
  public:
    static constexpr double interval = 10;
    // After a stop, the rescan that shows the process gone.
    static constexpr double rescanAfterStop = 0.7;
    static constexpr double demoStopDelay = 0.9;

    // A whole scan, blocking; none when the scanner could not run.
    using Scan = std::function<std::optional<std::vector<LocalServer>>()>;
    // Whether `pid` still is the process the list shows: named `name` and
    // listening on `port`.
    using StillServes = std::function<bool(pid_t pid, const std::string& name, int port)>;

    static LocalServersMonitor& shared();
    static std::shared_ptr<LocalServersMonitor> make(Scan scan, PellucorActivity& activity = PellucorActivity::shared(),
                                                     StillServes stillServes = processStillServes);
    LocalServersMonitor(const LocalServersMonitor&) = delete;
    LocalServersMonitor& operator=(const LocalServersMonitor&) = delete;

    platform::Published<std::vector<LocalServer>> servers;
    platform::Published<bool> scanning{false};
    platform::Published<bool> scanned{false};
    // Why the last scan could not even start (no thread to run it on);
    // none once one ran.
    platform::Published<std::optional<std::string>> unstarted;

    void setWanted(const std::string& key, bool wanted);
    // A scan at once, whatever the interest, the pauses and the due rule.
    void refresh();
    // One background scan, unless one runs or the demonstration is shown.
    void scan();

    std::vector<LocalServer> devServers() const;
    std::vector<LocalServer> services() const;
    bool isListed(pid_t pid) const;

    void open(const LocalServer& server) const;
    // Signals the server's process (SIGKILL when forced, else SIGTERM) when
    // the latest scan lists it and it still listens on that port under that
    // name; false when nothing was signalled.
    bool stop(const LocalServer& server, bool force);

    void showDemo(std::optional<std::vector<LocalServer>> demo, bool scanned);
    bool isDemo() const { return isDemo_; }

    DevPoller& poller();

    // The check `stop` makes through the process file system.
    static bool processStillServes(pid_t pid, const std::string& name, int port);

  private:
    LocalServersMonitor(Scan scan, PellucorActivity& activity, StillServes stillServes);
    void apply(std::optional<std::vector<LocalServer>> list, std::optional<std::string> unstarted = std::nullopt);

    Scan scan_;
    PellucorActivity& activity_;
    StillServes stillServes_;
    bool isDemo_ = false;
    std::shared_ptr<DevPoller> poller_;
};

}  // namespace pellucor::kit
