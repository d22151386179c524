#pragma once

// Stand-ins for the settings pages of the Layouts, Apps and Look sections and for the open-source notices, until those
// pages come. Each keeps the names and arguments the split view hands it and does the least its callers rely on: a
// column lists a few entries and chooses one through the router; an inspector names its entry; the notices open as a
// sheet with a placeholder list.

#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/render/window.h"
#include "platform/ui/view.h"

namespace pellucor {

struct LayoutsColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;

    platform::ui::View body() const;
};

struct LayoutInspector {
    std::optional<std::string> id;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;

    platform::ui::View body() const;
};

struct AppsColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;

    platform::ui::View body() const;
};

struct AppInspector {
    std::optional<std::string> bundleID;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;

    platform::ui::View body() const;
};

struct LookColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;

    platform::ui::View body() const;
};

struct LookInspector {
    MosaqLookTopic topic;
    std::shared_ptr<MosaqController> controller;
    MosaqPreferences* preferences = nullptr;

    platform::ui::View body() const;
};

struct LicensesSheet {
    static constexpr double width = 700;
    static constexpr double height = 500;
    static constexpr double minimumWidth = 560;
    static constexpr double minimumHeight = 360;

    // Shows the notices in a sheet on `window`; nothing while it already
    // has a sheet.
    static void present(platform::render::Window& window);
};

}  // namespace pellucor
