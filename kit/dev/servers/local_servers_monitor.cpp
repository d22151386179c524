/*
 * Turns the answers of a blocking scan into published state for the main thread. Interest and
 * refreshes go to a poller whose tick calls `scan`; that raises `scanning` and runs the scan
 * function in the background, and `apply` lowers the flag again and publishes the list only when
 * it differs. The demonstration shares the same published list but keeps scan results and real
 * signals away from it. `stop` checks a row against that list, pins the process, checks it once
 * more and only then signals. Delayed callbacks hold weak pointers, so a monitor that is gone is
 * skipped.
 */
#include "kit/dev/servers/local_servers_monitor.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include "kit/dev/activity/background_read.h"
#include "kit/dev/servers/local_listener.h"
#include "kit/dev/servers/local_server_scan.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

namespace {

// A signal to the process `pidfd` was opened on, so a pid reused since the
// check can never be hit; plain kill where the kernel has no process
// descriptors.
bool sendSignal(pid_t pid, int pidfd, int signal) {
    if (pidfd >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
    return ::kill(pid, signal) == 0;
}

}  // namespace

LocalServersMonitor& LocalServersMonitor::shared() {
    static std::shared_ptr<LocalServersMonitor> instance = make([] { return LocalServerScan::runLsof(); });
    return *instance;
}

std::shared_ptr<LocalServersMonitor> LocalServersMonitor::make(Scan scan, PellucorActivity& activity,
                                                               StillServes stillServes) {
    // The constructor is private, so `make_shared` can't reach it. A shared owner is required all
    // the same: without one, `weak_from_this` yields an empty pointer and scan answers would be
    // lost.
    return std::shared_ptr<LocalServersMonitor>(
        new LocalServersMonitor(std::move(scan), activity, std::move(stillServes)));
}

LocalServersMonitor::LocalServersMonitor(Scan scan, PellucorActivity& activity, StillServes stillServes)
    : scan_(std::move(scan)), activity_(activity), stillServes_(std::move(stillServes)) {}

DevPoller& LocalServersMonitor::poller() {
    // Built on first use, since `weak_from_this` is still empty inside the constructor. The
    // callback holds a weak pointer because the monitor owns the poller, and a strong one would
    // keep both alive for good.
    if (!poller_) {
        std::weak_ptr<LocalServersMonitor> weak = weak_from_this();
        poller_ = DevPoller::make(
            interval,
            [weak] {
                if (auto monitor = weak.lock()) monitor->scan();
            },
            activity_);
    }
    return *poller_;
}

void LocalServersMonitor::setWanted(const std::string& key, bool wanted) { poller().setWanted(key, wanted); }

void LocalServersMonitor::refresh() { poller().lookNow(); }

void LocalServersMonitor::scan() {
    // A call made while a scan runs is dropped, not queued.
    if (*scanning || isDemo_) return;
    scanning.set(true);
    using Answer = std::pair<std::optional<std::vector<LocalServer>>, std::optional<std::string>>;
    // The job carries its own copy of the scan function, so the worker thread touches no member of
    // the monitor.
    readInBackground<Answer>(
        [scan = scan_] {
            return Answer{scan(), std::nullopt};
        },
        [weak = weak_from_this()](Answer answer) {
            if (auto monitor = weak.lock()) monitor->apply(std::move(answer.first), std::move(answer.second));
        },
        [](const std::string& why) {
            // A job that can't start still produces an answer, so `apply` runs and lowers
            // `scanning`.
            return Answer{std::nullopt, why};
        });
}

void LocalServersMonitor::apply(std::optional<std::vector<LocalServer>> list, std::optional<std::string> unstarted) {
    // Lowered before the demonstration check: a dropped answer must still free the flag, or every
    // later `scan` would return at once.
    scanning.set(false);
    if (isDemo_) return;
    if (*this->unstarted != unstarted) this->unstarted.set(std::move(unstarted));
    if (!*scanned) scanned.set(true);
    // No list means the scan failed; the last known one stays on show.
    if (!list || *list == *servers) return;
    servers.set(std::move(*list));
}

std::vector<LocalServer> LocalServersMonitor::devServers() const {
    std::vector<LocalServer> list;
    std::copy_if(servers->begin(), servers->end(), std::back_inserter(list),
                 [](const LocalServer& server) { return !server.isService; });
    return list;
}

std::vector<LocalServer> LocalServersMonitor::services() const {
    std::vector<LocalServer> list;
    std::copy_if(servers->begin(), servers->end(), std::back_inserter(list),
                 [](const LocalServer& server) { return server.isService; });
    return list;
}

bool LocalServersMonitor::isListed(pid_t pid) const {
    return std::any_of(servers->begin(), servers->end(), [&](const LocalServer& server) { return server.pid == pid; });
}

void LocalServersMonitor::open(const LocalServer& server) const {
    if (auto url = server.url()) platform::Workspace::shared().openURL(*url);
}

bool LocalServersMonitor::stop(const LocalServer& server, bool force) {
    if (isDemo_) {
        platform::RunLoop::main().after(demoStopDelay, [weak = weak_from_this(), id = server.id()] {
            auto monitor = weak.lock();
            if (!monitor) return;
            auto list = *monitor->servers;
            std::erase_if(list, [&](const LocalServer& shown) { return shown.id() == id; });
            monitor->servers.set(std::move(list));
        });
        return true;
    }
    // To `kill`, 0 and negative pids mean whole groups of processes, and 1 is init.
    if (server.pid < 2) return false;
    // Only what the latest scan shows, and only while that process still is
    // the server shown: a stale row whose pid went to another process of the
    // user's must never signal it.
    const bool listed = std::any_of(servers->begin(), servers->end(), [&](const LocalServer& shown) {
        return shown.pid == server.pid && shown.port == server.port && shown.name == server.name;
    });
    if (!listed) return false;
    // Opened before the check below, so the descriptor is bound to the process being checked: if
    // that one exits meanwhile, the signal fails instead of reaching a successor with its pid.
    // ENOSYS alone leads on to plain `kill`; other errors, such as a process already gone, refuse
    // the stop.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, server.pid, 0));
    if (pidfd < 0 && errno != ENOSYS) return false;
    const bool signalled =
        stillServes_(server.pid, server.name, server.port) && sendSignal(server.pid, pidfd, force ? SIGKILL : SIGTERM);
    if (pidfd >= 0) ::close(pidfd);
    if (!signalled) return false;
    platform::RunLoop::main().after(rescanAfterStop, [weak = weak_from_this()] {
        if (auto monitor = weak.lock()) monitor->poller().lookNow();
    });
    return true;
}

bool LocalServersMonitor::processStillServes(pid_t pid, const std::string& name, int port) {
    if (LocalListeners::commandName(pid) != name) return false;
    // The colon makes the whole port count: ":3000" matches "*:3000" and "[::1]:3000" but not
    // "*:13000".
    const std::string suffix = ":" + std::to_string(port);
    const auto endpoints = LocalListeners::endpointsOf(pid, LocalListeners::listeningSockets());
    return std::any_of(endpoints.begin(), endpoints.end(),
                       [&](const std::string& endpoint) { return endpoint.ends_with(suffix); });
}

void LocalServersMonitor::showDemo(std::optional<std::vector<LocalServer>> demo, bool demoScanned) {
    isDemo_ = demo.has_value();
    const bool hasDemo = isDemo_;
    servers.set(demo ? std::move(*demo) : std::vector<LocalServer>{});
    scanned.set(hasDemo && demoScanned);
    // Leaving the demonstration empties the list, so clients still interested get a scan now
    // instead of at the next tick.
    if (!hasDemo && poller().isWanted()) poller().lookNow();
}

}  // namespace pellucor::kit
