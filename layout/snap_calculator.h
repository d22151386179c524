#pragma once

// Where a window action puts a window: pure functions from a request (the
// action, the window, the screens, its last snap, its limits and the
// settings) to the frame the window should get. Safe on any thread.

#include <array>
#include <optional>
#include <vector>

#include "layout/size_limits.h"
#include "layout/snap_request.h"
#include "layout/snap_screen.h"
#include "layout/snap_settings.h"
#include "layout/sub_action.h"
#include "layout/window_action.h"
#include "platform/geometry/geometry.h"

namespace pellucor::SnapCalculator {

// Two-thirds, one half, one third. The thirds are the single-precision values
// nearest to 2/3 and 1/3, widened: they decide which point a floor lands on.
inline constexpr std::array<double, 3> shares{static_cast<double>(2.0f / 3.0f), 0.5, static_cast<double>(1.0f / 3.0f)};
// The share of each press, indexed by the last press count modulo 3.
inline constexpr std::array<double, 3> shareCycle{shares[1], shares[0], shares[2]};

// The share of a half, corner or centre half: from the cycle while the same
// action is pressed again, else one half.
double cycleShare(const SnapRequest& request);

// The frame for the request, or none when the action does not apply (no
// screens, a null window, restore with nothing to restore, a display move
// with one display, or no room left for the gaps).
std::optional<SnapResult> calculate(const SnapRequest& request);

// The same on a chosen screen with no snap history: never repeats, never
// leaves the screen because of a repeat, and gives none for restore.
std::optional<SnapResult> footprint(WindowAction of, const Rect& window, const std::vector<SnapScreen>& screens,
                                    int screenIndex, const std::optional<SizeLimits>& limits, bool resizable,
                                    const SnapSettings& settings);

// The size the window can take (its own when keepsSize, within its limits),
// centred on `rect`, then moved inside `in`: flush with the near edges, one
// gap from the far ones. The size is never cut to fit.
Rect fit(const Rect& rect, const Rect& window, const std::optional<SizeLimits>& limits, bool keepsSize, const Rect& in,
         double gap);

// A placement before gaps and fitting.
struct Placement {
    Rect rect;
    int screenIndex = 0;
    // The action to report.
    WindowAction action = WindowAction::leftHalf;
    std::optional<SubAction> subAction;
    // None: the usable frame of the placement's screen.
    std::optional<Rect> bounds;
};
std::optional<Placement> place(const SnapRequest& request, int screenIndex);

// The window centred in `frame` with its size kept where it fits and cut to
// the frame where it does not; maximize when it is larger both ways.
struct CentreFit {
    Rect rect;
    std::optional<WindowAction> action;
};
CentreFit centreFit(const Rect& window, const Rect& frame);

}  // namespace pellucor::SnapCalculator
