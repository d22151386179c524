#pragma once

// The Apps section's list column: the applications whose windows the window
// manager leaves alone, with a menu to add one (running now, or chosen from
// disk). The column and the inspector agree on the selection: the router's
// application while it is set, even one no longer ignored, else the first.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

// The selected application for a router choice; the router is not changed.
std::optional<std::string> selectedApp(const MosaqPreferences& preferences, const std::optional<std::string>& chosen);
bool isIgnored(const MosaqPreferences& preferences, const std::string& bundleID);

struct AppColumnRow {
    std::string bundleID;
    bool selected = false;
    std::function<void()> choose;
    std::function<void()> remove;
    platform::ui::State<bool> hovering{false};

    platform::ui::View body() const;
};

struct AddAppMenu {
    std::shared_ptr<MosaqController> controller;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqSettingsRouter> router;

    // Ignores it (animated) and selects it; one already ignored is only selected.
    void addApp(const std::string& bundleID) const;
    void chooseFromApplications() const;

    platform::ui::View body() const;
};

struct AppsColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;

    // "Every app’s windows move", "1 app ignored", "N apps ignored".
    static std::string subtitle(std::size_t count);
    void removeApp(const std::string& bundleID) const;

    platform::ui::View body() const;
};

}  // namespace pellucor
