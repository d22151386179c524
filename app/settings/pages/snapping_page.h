#pragma once

// The Snap Areas section's page for snapping as a whole: what dragging to an
// edge does, the switch that turns it on and off, and the key that, held
// while dragging, leaves a window where it is dropped. Also the titles of
// those keys, which the column uses too.

#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/snap_skip_key.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SnappingPage {
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;

    static constexpr const char* title = "Snap areas";

    // "⌘ Command"; "None".
    static std::string skipKeyTitle(SnapSkipKey key);
    // The title's first character; "None" for none.
    static std::string skipKeySegment(SnapSkipKey key);
    // Setter, refresh, the engine, then macOS's own tiling taken over or given back.
    static void setSnapAreasOn(MosaqController& controller, bool on);
    void chooseSkipKey(SnapSkipKey key) const;
    platform::ui::View body() const;
};

}  // namespace pellucor
