/*
 * Keeps one process-wide table of listeners and fans each posted event out to those whose mask has
 * the bit of its type. Both add functions fill the same table from one token sequence and set just
 * one of the two handler kinds, and posting calls whichever kind is set.
 */
#include "platform/desktop/event_monitor.h"

#include <map>
#include <vector>

namespace pellucor::platform {

namespace {

struct Monitor {
    EventMask mask;
    EventMonitor::Handler handler;
    EventMonitor::EventHandler eventHandler;
};

// Main thread only, like the platform's own monitors. Never destroyed: an
// owner that outlives the statics still removes its monitor at exit.
std::map<EventMonitor::Token, Monitor>& monitors() {
    static auto* installed = new std::map<EventMonitor::Token, Monitor>();
    return *installed;
}
EventMonitor::Token nextToken = 1;

}  // namespace

std::optional<EventMonitor::Token> EventMonitor::addGlobalMonitor(EventMask mask, Handler handler) {
    if (mask == 0 || !handler) return std::nullopt;
    const Token token = nextToken++;
    monitors().emplace(token, Monitor{mask, std::move(handler), {}});
    return token;
}

std::optional<EventMonitor::Token> EventMonitor::addGlobalEventMonitor(EventMask mask, EventHandler handler) {
    if (mask == 0 || !handler) return std::nullopt;
    const Token token = nextToken++;
    monitors().emplace(token, Monitor{mask, {}, std::move(handler)});
    return token;
}

void EventMonitor::removeMonitor(Token token) { monitors().erase(token); }

std::size_t EventMonitor::installedMonitors() { return monitors().size(); }

void EventMonitor::postMouseDown(MouseEventType type) {
    DesktopEvent event;
    event.type = static_cast<DesktopEvent::Type>(type);
    postGlobal(event);
}

void EventMonitor::postGlobal(const DesktopEvent& event) {
    // A left press posted as type 1 gives the bit 1 << 1 = 2, so a mask of 6 (bits 1 and 2) hears
    // it.
    const auto bit = EventMask{1} << static_cast<unsigned>(event.type);
    // A handler may remove monitors, its own included.
    std::vector<Monitor> hearing;
    // Calling handlers from a copy keeps the walk valid when they erase entries. A monitor removed
    // by an earlier handler is still called for this event.
    for (const auto& [token, monitor] : monitors())
        if (monitor.mask & bit) hearing.push_back(monitor);
    for (const auto& monitor : hearing) {
        if (monitor.handler)
            monitor.handler(static_cast<MouseEventType>(event.type));
        else
            monitor.eventHandler(event);
    }
}

// nextToken runs on, so a token from before the reset cannot remove a later monitor.
void EventMonitor::reset() { monitors().clear(); }

}  // namespace pellucor::platform
