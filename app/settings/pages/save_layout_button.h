#pragma once

// The control that saves the windows of one screen as a new layout: a button
// with one display, a menu of the displays with more. A save that finds
// nothing says so beside it for a few seconds; a save that stores a layout
// selects it, which opens its page.

#include <memory>

#include "app/core/mosaq_controller.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SaveLayoutButton {
    static constexpr double messageSeconds = 3.0;

    std::shared_ptr<MosaqController> controller;
    bool prominent = true;
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();
    platform::ui::State<bool> saving{false};
    platform::ui::State<bool> nothing{false};
    // Counts the saves, so a message's clearing belongs to the save that showed it.
    platform::ui::State<int> generation{0};

    void save(std::optional<std::string> displayUUID) const;
    platform::ui::View body() const;
};

}  // namespace pellucor
