#pragma once

// Global event monitors: a handler that hears mouse events made anywhere
// on the desktop (in other applications' windows), without taking them.
// The simulated desktop posts the events; handlers run on the main thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/desktop/window_list.h"

namespace pellucor::platform {

enum class MouseEventType : std::uint8_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
};

// Bits of the event types a monitor wants: 1 << type.
using EventMask = std::uint64_t;
constexpr EventMask eventMask(MouseEventType type) { return EventMask{1} << static_cast<unsigned>(type); }

class EventMonitor {
  public:
    using Token = std::uint64_t;
    using Handler = std::function<void(MouseEventType)>;
    // Hears the whole event (type, location, modifier flags, time stamp).
    using EventHandler = std::function<void(const DesktopEvent&)>;

    // None for an empty mask or handler.
    static std::optional<Token> addGlobalMonitor(EventMask mask, Handler handler);
    static std::optional<Token> addGlobalEventMonitor(EventMask mask, EventHandler handler);
    static void removeMonitor(Token token);
    static std::size_t installedMonitors();

    // The simulated desktop: a press somewhere outside this application.
    static void postMouseDown(MouseEventType type);
    // An event bound for another application: every monitor whose mask has it.
    static void postGlobal(const DesktopEvent& event);
    // Forgets every monitor (a fresh world).
    static void reset();
};

}  // namespace pellucor::platform
