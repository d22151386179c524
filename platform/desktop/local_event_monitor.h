#pragma once

// Local event monitors: handlers that see this application's own mouse
// presses, key-downs and modifier changes before its windows do, and may swallow them or pass
// them on. The window list runs them for every press that lands on one of
// our windows or status items and every key for our key window. Main thread
// only; a handler may add or remove monitors, its own included.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/desktop/event_monitor.h"
#include "platform/desktop/window_list.h"

namespace pellucor::platform {

constexpr EventMask eventMask(DesktopEvent::Type type) { return EventMask{1} << static_cast<unsigned>(type); }

class LocalEventMonitor {
  public:
    using Token = std::uint64_t;
    // Answers the event to pass on, or none to swallow it.
    using Handler = std::function<std::optional<DesktopEvent>(const DesktopEvent&)>;

    // None for an empty mask or handler.
    static std::optional<Token> add(EventMask mask, Handler handler);
    static void remove(Token token);
    static std::size_t installed();

    // Runs the monitors in the order added; none when one swallowed it.
    static std::optional<DesktopEvent> filter(DesktopEvent event);
    static void reset();
};

}  // namespace pellucor::platform
