#pragma once

// Active event taps: callbacks in front of every application that see each
// mouse event first and may swallow it. A tap belongs to the run loop that
// made it; the poster waits there for the tap's answer, as the window server
// does. The system disables taps that are slow or at the user's input; the
// tap then hears a notice and may enable itself again.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/desktop/event_monitor.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::platform {

class EventTap {
  public:
    enum class Notice : std::uint8_t { disabledByTimeout, disabledByUserInput };
    // One of an event or a notice; the answer says whether the event passes.
    struct Input {
        std::optional<DesktopEvent> event;
        std::optional<Notice> notice;
    };
    using Callback = std::function<bool(const Input&)>;

    // The callback runs on `loop`; none when taps are refused (no
    // accessibility permission), without a loop or callback, or for an empty mask.
    static std::shared_ptr<EventTap> create(EventMask mask, Callback callback, const std::shared_ptr<RunLoop>& loop);
    // Whether the system lets new taps be made (the permission).
    static void setCreationAllowed(bool allowed);

    void setEnabled(bool enabled);
    bool isEnabled() const;
    // The port is gone: the tap never hears anything again.
    void invalidate();
    bool isValid() const;

    // The system disables every tap and tells each so on its own loop.
    static void disableAll(Notice notice);
    // The taps in place, front first.
    static std::size_t installedTaps();
    // Hands the event to each enabled tap in turn (waiting on its loop);
    // false when one swallowed it.
    static bool deliver(const DesktopEvent& event);
    // How long the system waits for a tap's answer before it disables it.
    static constexpr double answerTimeout = 1.0;
    static void reset();

    EventTap(EventMask mask, Callback callback, std::weak_ptr<RunLoop> loop);

  private:
    std::optional<bool> callOnLoop(const Input& input);

    const EventMask mask_;
    const Callback callback_;
    const std::weak_ptr<RunLoop> loop_;
    mutable std::mutex mutex_;
    bool enabled_ = true;
    bool valid_ = true;
};

}  // namespace pellucor::platform
