#pragma once

// Move and resize from anywhere: with the chosen modifiers held, the left
// button moves another application's window from any point inside it (through
// the drag snapper's simulated drag, so snap areas work as for a title-bar
// drag) and the right button resizes it from the corner of the quarter where
// the press was, the opposite corner staying put. The event tap decides on
// its own thread; everything here runs on the main thread. Top-left space.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/engine/mosaq_event_tap.h"
#include "app/engine/window_snapshot.h"
#include "layout/anywhere_geometry.h"

namespace pellucor {

class MosaqSnapEngine;

// The bundle identifiers the tap thread's hit test skips. Its lock is taken
// inside the tap's lock, never the other way round.
class IgnoredApps {
  public:
    static IgnoredApps& shared();
    void replace(const std::vector<std::string>& ids);
    bool contains(const std::string& id) const;

  private:
    mutable std::mutex lock_;
    std::set<std::string> ids_;
};

class MosaqAnywhere : public std::enable_shared_from_this<MosaqAnywhere> {
  public:
    struct Gesture {
        AnywhereKind kind = AnywhereKind::move;
        AnywhereHit hit;
        TopLeftPoint start;
        TopLeftPoint last;
        std::optional<TopLeftRect> frame;
        // Where a resized top edge stops: the bottom of the menu bar over
        // the display that held the window as the gesture began.
        std::optional<double> ceiling;
        ResizeCorner corner = ResizeCorner::bottomRight;
        bool refused = false;
        std::optional<MosaqEventTap::PendingMove> ended;
        std::uint64_t token = 0;
    };

    // The new instance becomes the current one.
    static std::shared_ptr<MosaqAnywhere> make();
    static std::shared_ptr<MosaqAnywhere> current();
    ~MosaqAnywhere();
    MosaqAnywhere(const MosaqAnywhere&) = delete;
    MosaqAnywhere& operator=(const MosaqAnywhere&) = delete;

    std::weak_ptr<MosaqSnapEngine> engine;

    void apply(bool isOn, KeyModifiers modifiers, bool active, const std::vector<std::string>& ignoredBundleIDs);
    void cancelGesture();
    // The displays changed: a gesture under way ends, the window left where
    // the window server gathered it.
    void displaysChanged();
    // On the tap thread: no instance state.
    static std::optional<AnywhereHit> hitTest(TopLeftPoint point);
    void handle(const AnywhereDelivery& delivery);
    void gestureRead(std::uint64_t token, const std::optional<WindowSnapshot>& snapshot);
    void gestureMoved(KeyModifiers modifiers, TopLeftPoint pointer);
    void gestureEnded(KeyModifiers modifiers, TopLeftPoint pointer);

    MosaqEventTap& tap();
    bool isListening() const { return tap_ && tap_->isRunning(); }
    const std::optional<Gesture>& gesture() const { return gesture_; }

  private:
    MosaqAnywhere() = default;
    // The modifiers held beyond the chosen set, as event flags.
    unsigned extraFlags(const MosaqSnapEngine& owner, KeyModifiers held) const;

    std::shared_ptr<MosaqEventTap> tap_;
    std::optional<Gesture> gesture_;
    std::uint64_t nextToken_ = 1;
};

}  // namespace pellucor
