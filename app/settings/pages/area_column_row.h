#pragma once

// One edge or corner in the Snap Areas column: its pictogram, its name and
// what it does. Dimmed while snap areas are off, but still choosable.

#include <functional>

#include "layout/snap_area_layout.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AreaColumnRow {
    ScreenOrientation orientation = ScreenOrientation::landscape;
    SnapDirectional directional = SnapDirectional::top;
    SnapAreaChoice choice;
    double aspect = 1.6;
    bool enabled = true;
    bool selected = false;
    std::function<void()> choose;
    platform::ui::State<bool> hovering{false};

    platform::ui::View body() const;
};

}  // namespace pellucor
