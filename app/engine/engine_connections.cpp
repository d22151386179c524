/*
 * Keeps a table of running connections keyed by pid, which the lookup fills and the termination
 * observer, the two drop methods and the destructor empty. A lookup reuses an open entry or makes,
 * starts and stores a new one. A second table remembers which pid was borrowed for an application,
 * so that its termination closes the right entry. Final-write reports hop from the connection to
 * the main queue before they reach the callback.
 */
#include "app/engine/engine_connections.h"

#include <chrono>
#include <vector>

#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

EngineConnections::EngineConnections(Log log, OnReport onReport, double messagingTimeout)
    : log_(std::move(log)),
      onReport_(std::make_shared<OnReport>(std::move(onReport))),
      messagingTimeout_(messagingTimeout) {}

EngineConnections::~EngineConnections() {
    // The observer's block captures this, so it is removed before the members go.
    stopObserving();
    dropConnections();
}

void EngineConnections::stopObserving() {
    if (terminationObserver_) platform::NotificationCenter::workspaceCenter().removeObserver(*terminationObserver_);
    terminationObserver_.reset();
}

std::string EngineConnections::connectionName(const platform::RunningApplication& app) {
    // An empty name counts as missing; with neither name nor identifier, pid 412 gives "pid 412".
    if (app.localizedName() && !app.localizedName()->empty()) return *app.localizedName();
    if (app.bundleIdentifier() && !app.bundleIdentifier()->empty()) return *app.bundleIdentifier();
    return "pid " + std::to_string(app.processIdentifier());
}

std::shared_ptr<AXAppConnection> EngineConnections::connection(const platform::RunningApplication& app) {
    return connection(app, app.processIdentifier());
}

std::shared_ptr<AXAppConnection> EngineConnections::connection(const platform::RunningApplication& app,
                                                               std::int32_t pid) {
    if (pid < 1) return nullptr;
    if (auto it = connections_.find(pid); it != connections_.end()) {
        if (!it->second->isClosed()) {
            // No notification tells of a new name: each use reads it again.
            it->second->rename(connectionName(app));
            return it->second;
        }
        // A closed connection refuses requests, so it gives way to a fresh one below.
        connections_.erase(it);
    }
    // The block holds the callback weakly and locks it only on the main queue, so a report that
    // arrives after this object is destroyed is dropped.
    std::weak_ptr<OnReport> weakReport = onReport_;
    std::string name = connectionName(app);
    auto made = AXAppConnection::make(
        pid, app.bundleIdentifier(), name,
        [weakReport](const WriteReport& report) {
            platform::RunLoop::main().async([weakReport, report] {
                if (auto onReport = weakReport.lock(); onReport && *onReport) (*onReport)(report);
            });
        },
        messagingTimeout_);
    if (!made) return nullptr;
    // Without a thread there is no connection, rather than a wait for ever.
    if (!made->start()) {
        if (log_) log_("no connection to " + name + " (" + std::to_string(pid) + "): no thread");
        return nullptr;
    }
    // Stored only once started: a failed attempt leaves no entry, and the next use tries again.
    connections_[pid] = made;
    // For an application reporting -1 but reached under 500, the entry sits at 500; without this
    // note forget would look under -1.
    if (pid != app.processIdentifier()) borrowedPids_[&app] = pid;
    if (log_) log_("connected to " + name + " (" + std::to_string(pid) + ")");
    return made;
}

void EngineConnections::forget(const platform::RunningApplication& app) {
    std::int32_t pid = app.processIdentifier();
    if (auto borrowed = borrowedPids_.find(&app); borrowed != borrowedPids_.end()) {
        pid = borrowed->second;
        borrowedPids_.erase(borrowed);
    }
    auto it = connections_.find(pid);
    if (it == connections_.end()) return;
    // Copied, since the log line comes after the entry is erased.
    const std::string name = it->second->name();
    it->second->close();
    connections_.erase(it);
    if (log_) log_(name + " quit");
}

void EngineConnections::dropConnections() {
    for (auto& [pid, connection] : connections_)
        connection->close();
    connections_.clear();
    borrowedPids_.clear();
}

void EngineConnections::dropConnectionsAfterWrites() {
    for (auto& [pid, connection] : connections_)
        connection->closeAfterWrites();
    connections_.clear();
    borrowedPids_.clear();
}

void EngineConnections::observeWorkspace() {
    // The token doubles as the registered flag, so a repeated call adds no second observer.
    if (terminationObserver_) return;
    terminationObserver_ = platform::NotificationCenter::workspaceCenter().addObserver(
        platform::NSWorkspaceDidTerminateApplicationNotification, nullptr,
        [this](const platform::Notification& notification) {
            if (auto app = notification.value<platform::RunningApplicationPtr>(platform::NSWorkspaceApplicationKey);
                app && *app)
                forget(**app);
        });
}

void EngineConnections::settle(const std::function<void()>& drainMain, int rounds) const {
    for (int round = 0; round < rounds; ++round) {
        // The loop ends before drainMain runs, so work there may add or remove connections. A
        // timeout is ignored: two stuck connections over three rounds cost about 12 seconds.
        for (const auto& [pid, connection] : connections_)
            connection->settle(std::chrono::seconds(2));
        if (drainMain) drainMain();
    }
}

}  // namespace pellucor
