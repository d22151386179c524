#pragma once

// Per window: the frame to go back to, and the last snap while the window
// still sits where that snap put it. In memory only, on the main thread.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "layout/snap_record.h"
#include "layout/sub_action.h"
#include "layout/window_action.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

class SnapHistory {
  public:
    // The window server's window number.
    using WindowNumber = std::uint32_t;

    static constexpr double tolerance = 1;
    // Within one point in x, y, width and height, edges included.
    static bool matches(const Rect& a, const Rect& b);

    // Before a snap: the window's record while it is still in force, else
    // none (and a stale record is dropped). With `remember` the frame becomes
    // the restore rectangle unless a still-snapped window already has one.
    std::optional<SnapRecord> prepare(WindowNumber window, const Rect& frame, bool remember);
    // Stores the snap just made; the count grows while the action repeats.
    SnapRecord record(WindowNumber window, WindowAction action, std::optional<SubAction> subAction, const Rect& rect);
    // The frame the window really took after the write.
    void settled(WindowNumber window, const Rect& rect);
    std::optional<Rect> restoreRect(WindowNumber window) const;
    void forgetLastAction(WindowNumber window);
    void forget(WindowNumber window);

    // A title-bar drag has moved the window: a snapped window gets its size
    // from before back under the pointer; an unsnapped one remembers where the
    // drag started and keeps its frame (none).
    std::optional<Rect> dragBegan(WindowNumber window, const Rect& start, std::optional<Point> pointer,
                                  const Rect& current);
    // A rectangle of `restoreSize` on the dragged frame's top edge, kept
    // under the pointer.
    static Rect unsnapped(std::optional<Point> pointer, const Rect& current, Size restoreSize);

    const std::unordered_map<WindowNumber, Rect>& restoreRects() const { return restoreRects_; }
    const std::unordered_map<WindowNumber, SnapRecord>& lastActions() const { return lastActions_; }

  private:
    std::unordered_map<WindowNumber, Rect> restoreRects_;
    std::unordered_map<WindowNumber, SnapRecord> lastActions_;
};

}  // namespace pellucor
