/*
 * Keeps two maps keyed by window: the last snap and the frame to return to. A snap goes through
 * prepare, which drops a record the window has moved away from, then record, which counts on from
 * whatever record is left, then settled, which swaps in the real frame so that the next comparison
 * is made against it. Dragging a snapped window away ends the snap but leaves its restore frame
 * stored.
 */
#include "layout/snap_history.h"

#include <cmath>

namespace pellucor {

bool SnapHistory::matches(const Rect& a, const Rect& b) {
    return std::fabs(a.minX() - b.minX()) <= tolerance && std::fabs(a.minY() - b.minY()) <= tolerance &&
           std::fabs(a.width() - b.width()) <= tolerance && std::fabs(a.height() - b.height()) <= tolerance;
}

std::optional<SnapRecord> SnapHistory::prepare(WindowNumber window, const Rect& frame, bool remember) {
    std::optional<SnapRecord> inForce;
    if (auto it = lastActions_.find(window); it != lastActions_.end()) {
        if (matches(it->second.rect, frame)) {
            inForce = it->second;
        } else {
            lastActions_.erase(it);
        }
    }
    // A further snap of a still-snapped window must not replace the frame from before the first
    // snap with a snapped one.
    if (remember && !(inForce && restoreRects_.contains(window))) restoreRects_[window] = frame;
    return inForce;
}

SnapRecord SnapHistory::record(WindowNumber window, WindowAction action, std::optional<SubAction> subAction,
                               const Rect& rect) {
    int count = 1;
    // The position is not compared here: the count restarts after a move only because prepare has
    // already erased the stale record.
    if (auto it = lastActions_.find(window); it != lastActions_.end() && it->second.action == action) {
        count = it->second.count + 1;
    }
    SnapRecord entry{action, subAction, rect, count};
    lastActions_.insert_or_assign(window, entry);
    return entry;
}

void SnapHistory::settled(WindowNumber window, const Rect& rect) {
    if (auto it = lastActions_.find(window); it != lastActions_.end()) it->second.rect = rect;
}

std::optional<Rect> SnapHistory::restoreRect(WindowNumber window) const {
    if (auto it = restoreRects_.find(window); it != restoreRects_.end()) return it->second;
    return std::nullopt;
}

void SnapHistory::forgetLastAction(WindowNumber window) { lastActions_.erase(window); }

void SnapHistory::forget(WindowNumber window) {
    lastActions_.erase(window);
    restoreRects_.erase(window);
}

std::optional<Rect> SnapHistory::dragBegan(WindowNumber window, const Rect& start, std::optional<Point> pointer,
                                           const Rect& current) {
    const auto last = lastActions_.find(window);
    const auto restore = restoreRects_.find(window);
    if (last != lastActions_.end() && matches(last->second.rect, start) && restore != restoreRects_.end()) {
        // Only the record goes; the restore iterator belongs to the other map and stays valid for
        // the next line.
        lastActions_.erase(last);
        return unsnapped(pointer, current, Size(restore->second.width(), restore->second.height()));
    }
    restoreRects_[window] = start;
    return std::nullopt;
}

// Tries the left edge, then the right, then centres on the pointer. Going from x 0 to 1000 back to
// width 400, a pointer at 300 gives 0 to 400, one at 700 gives 600 to 1000, and one at 500 gives
// 300 to 700.
Rect SnapHistory::unsnapped(std::optional<Point> pointer, const Rect& current, Size restoreSize) {
    const double w = restoreSize.width;
    const double h = restoreSize.height;
    Rect r(current.minX(), current.maxY() - h, w, h);
    if (!pointer || r.containsInclusive(*pointer)) return r;
    r.origin.x = current.maxX() - w;
    if (r.containsInclusive(*pointer)) return r;
    r.origin.x = pointer->x - w * 0.5;
    return r;
}

}  // namespace pellucor
