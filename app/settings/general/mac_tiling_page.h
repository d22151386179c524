#pragma once

// The General page of macOS's own edge tiling: whether the user lets the
// window manager hold it off while snap areas are on, and for each of the
// three macOS settings what it reads now and, while it is held, what the
// user's own value is. Each time it comes on screen it reads the settings
// afresh.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_mac_tiling.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MacTilingPage {
    // None: the shared controller; its preferences unless others are given.
    std::shared_ptr<MosaqController> controller;
    MosaqPreferences* preferences = nullptr;
    // None: the shared router.
    std::shared_ptr<MosaqSettingsRouter> router;

    struct Setting {
        MacTilingKey key;
        const char* symbol;
        const char* title;
    };
    // The rows, in the settings' own order.
    static const std::array<Setting, 3>& settings();

    // The page's subtitle.
    static std::string status(const MosaqState& state);
    // One setting's row subtitle: what it reads now, or while held, the user's own value.
    static std::string settingStatus(MacTilingKey key, bool held, MacTilingStore& store,
                                     const std::optional<MacTilingSaved>& saved);
    // The switch: the preference, then the hand-over, then the refresh; the engine hears nothing.
    // On appearing: the system watch re-reads, the controller reads macOS's
    // tiling and whether values are saved, and publishes.
    static void refreshShown(MosaqController& controller);

    platform::ui::View body() const;
};

}  // namespace pellucor
