#pragma once

// The persisted form of a rectangle: [[x, y], [width, height]], origin first.

#include <nlohmann/json_fwd.hpp>

#include "platform/geometry/geometry.h"

namespace pellucor {

nlohmann::json rectToJson(const Rect& rect);
// Throws nlohmann::json::exception unless the value is two arrays of two
// numbers each, failing the enclosing document.
Rect rectFromJson(const nlohmann::json& j);

}  // namespace pellucor
