#pragma once

// The window engine's connections: one per process identifier, made and
// started on first use, closed when their application terminates, and all
// closed when the engine pauses or stops. Main thread only; reports of final
// writes come back on the main queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/engine/ax_app_connection.h"
#include "platform/desktop/running_application.h"
#include "platform/foundation/notification_center.h"

namespace pellucor {

class EngineConnections {
  public:
    using Log = std::function<void(const std::string&)>;
    using OnReport = std::function<void(const WriteReport&)>;

    EngineConnections(Log log, OnReport onReport,
                      double messagingTimeout = platform::AXElement::defaultMessagingTimeout);
    ~EngineConnections();  // closes them all
    EngineConnections(const EngineConnections&) = delete;
    EngineConnections& operator=(const EngineConnections&) = delete;

    // The application's connection, made and started when there is none;
    // none for a pid below 1, for this program, or when no thread could be made.
    std::shared_ptr<AXAppConnection> connection(const platform::RunningApplication& app);
    // The same under another pid (the window server's, for an application
    // that has none of its own); it still closes when the application quits.
    std::shared_ptr<AXAppConnection> connection(const platform::RunningApplication& app, std::int32_t pid);
    // Closes and forgets every connection.
    void dropConnections();
    // The same, once each has applied the writes already queued.
    void dropConnectionsAfterWrites();
    // Closes and forgets the connection of each application that terminates.
    void observeWorkspace();
    void stopObserving();
    const std::map<std::int32_t, std::shared_ptr<AXAppConnection>>& connections() const { return connections_; }
    // Every connection runs what it was handed or waits for the program's
    // clock (at most two seconds each), then `drainMain` runs; answers may
    // start more work there, so a few rounds.
    void settle(const std::function<void()>& drainMain, int rounds = 3) const;

    // The localised name, else the bundle identifier, else "pid" and the number.
    static std::string connectionName(const platform::RunningApplication& app);

  private:
    void forget(const platform::RunningApplication& app);

    Log log_;
    // Shared with the blocks that carry reports to the main queue, which
    // hold it weakly.
    std::shared_ptr<OnReport> onReport_;
    double messagingTimeout_;
    std::map<std::int32_t, std::shared_ptr<AXAppConnection>> connections_;
    // Connections stored under a pid that is not the application's own.
    std::map<const platform::RunningApplication*, std::int32_t> borrowedPids_;
    std::optional<platform::NotificationCenter::Token> terminationObserver_;
};

}  // namespace pellucor
