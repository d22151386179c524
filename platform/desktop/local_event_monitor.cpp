/*
 * Sends an event through the matching handlers in turn, each getting what the one before passed
 * on, until one swallows it. Tokens only rise and the map is sorted by them, so walking it gives
 * the order of adding.
 */
#include "platform/desktop/local_event_monitor.h"

#include <map>
#include <vector>

namespace pellucor::platform {

namespace {

struct Monitor {
    EventMask mask;
    LocalEventMonitor::Handler handler;
};

std::map<LocalEventMonitor::Token, Monitor>& monitors() {
    static std::map<LocalEventMonitor::Token, Monitor> installed;
    return installed;
}
LocalEventMonitor::Token nextToken = 1;

}  // namespace

std::optional<LocalEventMonitor::Token> LocalEventMonitor::add(EventMask mask, Handler handler) {
    if (mask == 0 || !handler) return std::nullopt;
    const Token token = nextToken++;
    monitors().emplace(token, Monitor{mask, std::move(handler)});
    return token;
}

void LocalEventMonitor::remove(Token token) { monitors().erase(token); }

std::size_t LocalEventMonitor::installed() { return monitors().size(); }

std::optional<DesktopEvent> LocalEventMonitor::filter(DesktopEvent event) {
    std::vector<std::pair<Token, Handler>> handlers;
    // Works from a copy, so handlers may change the table as they run; a monitor added meanwhile
    // first hears the next event. The type the event came in with decides who is asked, even if a
    // handler changes it.
    for (const auto& [token, monitor] : monitors())
        if (monitor.mask & eventMask(event.type)) handlers.emplace_back(token, monitor.handler);
    for (const auto& [token, handler] : handlers) {
        if (!monitors().contains(token)) continue;  // removed by an earlier handler
        auto passed = handler(event);
        if (!passed) return std::nullopt;
        event = *passed;
    }
    return event;
}

void LocalEventMonitor::reset() { monitors().clear(); }

}  // namespace pellucor::platform
