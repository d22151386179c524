#pragma once

// Window writes as they wait on a connection: at most one per window, newer
// writes merged into it, and what a final write reports.

#include <cstdint>
#include <optional>

#include "layout/anywhere_geometry.h"
#include "layout/space_flip.h"
#include "layout/top_left_rect.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

// How a final frame is fitted when the window ends up larger than asked.
struct FinalFit {
    // The area the window must stay inside.
    Rect bounds;
    // Kept at the far edges.
    double gap = 0;
    // Between the written frames and the bounds' space.
    SpaceFlip flip;
    friend bool operator==(const FinalFit&, const FinalFit&) = default;
};

// Three shapes: an animation step
// (position, maybe size, animating), a gesture step (position, maybe size)
// and a final write (final, before, maybe fit).
struct PendingWrite {
    std::optional<TopLeftPoint> position;
    std::optional<Size> size;
    std::optional<TopLeftRect> final;
    std::optional<TopLeftRect> before;
    std::optional<FinalFit> fit;
    bool animating = false;
    // A resize step's corner that stays put: the position is worked out
    // again from the size the window took (its minimum, its steps).
    std::optional<ResizeCorner> keptCorner;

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
    TopLeftRect asked;
    // The frame read back last.
    std::optional<TopLeftRect> got;
    // Where the final fit moved the window, when it moved it.
    std::optional<TopLeftRect> fitted;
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
