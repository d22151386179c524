#pragma once

// The "Does" control of one edge or corner: a capsule showing the area's
// current choice that opens a menu of every choice offered there for that
// screen orientation (nothing, the compound areas of that edge, the window
// actions by family). Picking one stores it and tells the engine at once.

#include <memory>
#include <string>
#include <vector>

#include "app/core/mosaq_controller.h"
#include "layout/snap_area_layout.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AreaChoiceMenu {
    ScreenOrientation orientation = ScreenOrientation::landscape;
    SnapDirectional directional = SnapDirectional::top;
    SnapAreaChoice choice;
    std::shared_ptr<MosaqController> controller;
    platform::ui::State<bool> hovering{false};

    // A compound's detail, else the choice's own title.
    static std::string entryTitle(const SnapAreaChoice& choice);
    std::vector<platform::ui::MenuItem> items() const;
    // Stores the choice (nothing when unchanged), refreshes, tells the engine.
    void pick(const SnapAreaChoice& picked) const;
    platform::ui::View body() const;
};

}  // namespace pellucor
