#pragma once

// The panel's saved layouts: one row per layout that brings its windows back
// and closes the panel, a heading button that saves the current screen as a
// new layout with a short-lived confirmation, and, with nothing saved, a
// single row that invites the user to save one.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "layout/key_shortcut.h"
#include "layout/saved_layout.h"
#include "platform/ui/view.h"

namespace pellucor {

struct LayoutPanelRow {
    std::string title;
    std::string detail;
    std::optional<KeyShortcut> shortcut;
    std::optional<SavedLayout> picture;
    std::function<void()> action;
    platform::ui::State<bool> hovering{false};

    platform::ui::View body() const;
};

struct PanelLayoutsModule {
    static constexpr double messageSeconds = 2.5;

    bool enabled = true;
    std::function<void()> done;
    std::shared_ptr<MosaqController> controller;
    platform::ui::State<std::optional<std::string>> saved{std::nullopt};

    // Restores only while the controller's current state may act; closes the panel always.
    static void restore(MosaqController& controller, const std::string& id, const std::function<void()>& done);

    platform::ui::View body() const;

  private:
    void save() const;
    platform::ui::View heading(bool hasLayouts) const;
};

}  // namespace pellucor
