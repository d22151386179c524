#pragma once

// The last snap made to a window.

#include <cstddef>
#include <functional>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "layout/sub_action.h"
#include "layout/window_action.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct SnapRecord {
    // The action the result reported.
    WindowAction action = WindowAction::leftHalf;
    std::optional<SubAction> subAction;
    // The rectangle the window was given.
    Rect rect;
    // Consecutive snaps with the same action, 1 for the first.
    int count = 1;

    friend bool operator==(const SnapRecord&, const SnapRecord&) = default;
};

// {"action", "subAction", "rect": [[x, y], [w, h]], "count"}; "subAction" is
// left out when there is none, and "count" must be a whole number.
void to_json(nlohmann::json& j, const SnapRecord& record);
void from_json(const nlohmann::json& j, SnapRecord& record);

}  // namespace pellucor

template <>
struct std::hash<pellucor::SnapRecord> {
    std::size_t operator()(const pellucor::SnapRecord& record) const noexcept;
};
