#pragma once

// Window writes as they wait on a connection: at most one per window, newer
// writes merged into it, and what a final write reports.

#include <cstdint>
#include <optional>

#include "platform/geometry/geometry.h"

namespace pellucor {

// How a final frame is fitted when the window ends up larger than asked.
struct FinalFit {
    // Bottom-left space: the area the window must stay inside.
    Rect bounds;
    // Kept at the far edges.
    double gap = 0;
    // Turns top-left rectangles into bottom-left ones and back.
    double mainHeight = 0;
    friend bool operator==(const FinalFit&, const FinalFit&) = default;
};

// Frames and points in the top-left space. Three shapes: an animation step
// (position, maybe size, animating), a gesture step (position, maybe size)
// and a final write (final, before, maybe fit).
struct PendingWrite {
    std::optional<Point> position;
    std::optional<Size> size;
    std::optional<Rect> final;
    std::optional<Rect> before;
    std::optional<FinalFit> fit;
    bool animating = false;

    struct Merged;
    // The entry after `incoming` arrives over `pending`.
    static Merged merged(const std::optional<PendingWrite>& pending, const PendingWrite& incoming);

    friend bool operator==(const PendingWrite&, const PendingWrite&) = default;
};

struct PendingWrite::Merged {
    PendingWrite entry;
    // A step arrived over a final write, which became a plain size write:
    // that final write will never be reported.
    bool droppedFinal = false;
};

// The outcome of one final write.
struct WriteReport {
    std::int32_t pid = 0;
    std::uint32_t windowID = 0;
    Rect asked;
    // The frame read back last.
    std::optional<Rect> got;
    // Where the final fit moved the window, when it moved it.
    std::optional<Rect> fitted;
    // The position write's result, 0 for success.
    std::int32_t error = 0;
    // The write was repeated on a freshly found element.
    bool refetched = false;
    double duration = 0;
    // The window went away while it moved (its element went stale and the
    // window list no longer has it); nothing was read back.
    bool gone = false;
};

}  // namespace pellucor
