#pragma once

// Global event monitors: a handler that hears mouse presses made anywhere
// on the desktop (in other applications' windows), without taking them.
// The simulated desktop posts the presses; handlers run on the main thread.

#include <cstdint>
#include <functional>
#include <optional>

namespace pellucor::platform {

enum class MouseEventType : std::uint8_t { leftMouseDown = 1, rightMouseDown = 3 };

// Bits of the event types a monitor wants: 1 << type.
using EventMask = std::uint64_t;
constexpr EventMask eventMask(MouseEventType type) { return EventMask{1} << static_cast<unsigned>(type); }

class EventMonitor {
  public:
    using Token = std::uint64_t;
    using Handler = std::function<void(MouseEventType)>;

    // None for an empty mask or handler.
    static std::optional<Token> addGlobalMonitor(EventMask mask, Handler handler);
    static void removeMonitor(Token token);
    static std::size_t installedMonitors();

    // The simulated desktop: a press somewhere outside this application.
    static void postMouseDown(MouseEventType type);
    // Forgets every monitor (a fresh world).
    static void reset();
};

}  // namespace pellucor::platform
