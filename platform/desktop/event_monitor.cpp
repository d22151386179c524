#include "platform/desktop/event_monitor.h"

#include <map>
#include <vector>

namespace pellucor::platform {

namespace {

struct Monitor {
    EventMask mask;
    EventMonitor::Handler handler;
};

// Main thread only, like the platform's own monitors.
std::map<EventMonitor::Token, Monitor>& monitors() {
    static std::map<EventMonitor::Token, Monitor> installed;
    return installed;
}
EventMonitor::Token nextToken = 1;

}  // namespace

std::optional<EventMonitor::Token> EventMonitor::addGlobalMonitor(EventMask mask, Handler handler) {
    if (mask == 0 || !handler) return std::nullopt;
    const Token token = nextToken++;
    monitors().emplace(token, Monitor{mask, std::move(handler)});
    return token;
}

void EventMonitor::removeMonitor(Token token) { monitors().erase(token); }

std::size_t EventMonitor::installedMonitors() { return monitors().size(); }

void EventMonitor::postMouseDown(MouseEventType type) {
    // A handler may remove monitors, its own included.
    std::vector<Handler> handlers;
    for (const auto& [token, monitor] : monitors())
        if (monitor.mask & eventMask(type)) handlers.push_back(monitor.handler);
    for (const auto& handler : handlers)
        handler(type);
}

void EventMonitor::reset() { monitors().clear(); }

}  // namespace pellucor::platform
