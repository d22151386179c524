#pragma once

// The event tap behind move and resize from anywhere: on a thread of its
// own it sees every press, drag and release of both buttons, asks the gate
// whether the event belongs to a gesture, swallows those and hands the
// gesture's beginning, moves and end over. Moves are coalesced: at most one
// is on its way, and the taker always gets the latest. Points are top-left.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "app/engine/window_key.h"
#include "layout/anywhere_gate.h"
#include "layout/space_flip.h"
#include "platform/desktop/event_tap.h"
#include "platform/foundation/run_loop_thread.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct AnywhereHit {
    WindowKey key;
    TopLeftRect frame;  // the window server's bounds
    friend bool operator==(const AnywhereHit&, const AnywhereHit&) = default;
};

struct AnywhereDelivery {
    enum class Kind : std::uint8_t { began, moved, ended };
    Kind kind = Kind::moved;
    AnywhereKind gesture = AnywhereKind::move;  // began only
    AnywhereHit hit;                            // began only
    TopLeftPoint pointer;
    KeyModifiers modifiers;  // moved and ended
};

// The platform's modifier flags as key modifiers; other bits are dropped.
KeyModifiers keyModifiers(unsigned flags);
unsigned modifierFlags(KeyModifiers modifiers);

class MosaqEventTap : public std::enable_shared_from_this<MosaqEventTap> {
  public:
    using HitTest = std::function<std::optional<AnywhereHit>(TopLeftPoint)>;
    using Deliver = std::function<void(const AnywhereDelivery&)>;
    struct PendingMove {
        TopLeftPoint pointer;
        KeyModifiers modifiers;
    };
    static constexpr const char* threadName = "Pellucor Mosaq \u00b7 move from anywhere";

    static std::shared_ptr<MosaqEventTap> make(HitTest hitTest, Deliver deliver);
    ~MosaqEventTap();
    MosaqEventTap(const MosaqEventTap&) = delete;
    MosaqEventTap& operator=(const MosaqEventTap&) = delete;

    // Main thread. `start` waits until the tap is in place or refused.
    bool start();
    void stop();
    bool isRunning() const;
    void setSettings(AnywhereSettings settings);
    std::optional<PendingMove> takePendingMove();

    // The tap's callback (on the tap thread): true lets the event pass.
    bool handle(const platform::EventTap::Input& input);
    // The gate's state, for the engine's report and tests.
    AnywhereGate gate() const;

  private:
    MosaqEventTap(HitTest hitTest, Deliver deliver);

    const HitTest hitTest_;
    const Deliver deliver_;
    mutable std::mutex lock_;
    AnywhereGate gate_{AnywhereSettings{true, AnywhereSettings::standardModifiers()}};
    std::shared_ptr<platform::EventTap> tap_;
    std::shared_ptr<platform::RunLoopThread> thread_;
    std::optional<PendingMove> pendingMove_;
    bool moveQueued_ = false;
};

}  // namespace pellucor
