#pragma once

// What goes into one snap calculation and what comes out of it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "layout/size_limits.h"
#include "layout/snap_record.h"
#include "layout/snap_screen.h"
#include "layout/snap_settings.h"
#include "layout/sub_action.h"
#include "layout/window_action.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct SnapRequest {
    WindowAction action = WindowAction::leftHalf;
    // The window's current frame.
    Rect window;
    std::vector<SnapScreen> screens;
    // None: the screen chosen for the window's frame.
    std::optional<int> screenIndex;
    // Present only while the window still sits where its last snap put it.
    std::optional<SnapRecord> last;
    // The frame from before the window was first snapped.
    std::optional<Rect> restoreRect;
    std::optional<SizeLimits> limits;
    bool resizable = true;
    SnapSettings settings;
};

struct SnapResult {
    // The frame to give the window.
    Rect rect;
    // The placement with its gaps, before the window's size, its limits and
    // the bounds were taken into account.
    Rect calculated;
    int screenIndex = 0;
    // What was done; a half that went on to another display reports the
    // opposite half, an oversized centred window maximize.
    WindowAction action = WindowAction::leftHalf;
    std::optional<SubAction> subAction;
    // The rectangle the result was kept inside.
    Rect bounds;

    // The text a result is shown and logged under.
    std::string_view title() const;

    friend bool operator==(const SnapResult&, const SnapResult&) = default;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::SnapResult> {
    std::size_t operator()(const pellucor::SnapResult& result) const noexcept;
};
