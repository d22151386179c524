#pragma once

// The page of one edge or corner for one screen orientation: a scene of the
// places its choice can fill, the choice menu, the actions a compound area
// picks from, and a way back to the orientation's default areas.

#include <memory>
#include <string>
#include <vector>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "layout/snap_area_layout.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AreaPage {
    ScreenOrientation orientation = ScreenOrientation::landscape;
    SnapDirectional directional = SnapDirectional::top;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;

    // What the choice does, in words.
    static std::string choiceDescription(const SnapAreaChoice& choice);
    // The action itself, a compound's actions, or none.
    static std::vector<WindowAction> actions(const SnapAreaChoice& choice);
    // Each action's place, dropping any that overlaps one already taken.
    static std::vector<Rect> previewPlaces(const SnapAreaChoice& choice, double aspect);
    void restoreDefaults() const;
    platform::ui::View body() const;
};

}  // namespace pellucor
