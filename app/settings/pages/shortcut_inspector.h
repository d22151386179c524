#pragma once

// The Shortcuts section's detail page for one target: a picture of what it
// does, the recorder with a line about whose keys these are, and a module
// that depends on the kind of target (the repeat hint, the Todo set-up, the
// saved layout, or the size picker's grid).

#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "layout/shortcut_target.h"
#include "platform/ui/view.h"

namespace pellucor {

struct ShortcutInspector {
    ShortcutTarget target;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;
    std::shared_ptr<MosaqSettingsRouter> router;

    // The line under "Shortcut".
    std::string shortcutDetail(bool taken) const;
    void chooseGrid(const PickerGrid& grid) const;
    platform::ui::View body() const;

  private:
    platform::ui::View scene(double aspect) const;
    platform::ui::View kindModule() const;
};

}  // namespace pellucor
