#pragma once

// The views the menu-bar controller hosts in the panel window. The root grows
// the panel in, leaves the window's transparent margin for the glass shadow
// and reports size changes; the content is one 364-point column showing the
// product's state with every command one click away.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "layout/window_action.h"
#include "platform/ui/view.h"

namespace pellucor {

// One command of the list at the bottom of the panel.
struct PanelRow {
    std::string title;
    std::string shortcut;
    std::function<void()> action;
    platform::ui::State<bool> hovering{false};

    platform::ui::View body() const;
};

struct MenuBarPanelContent {
    static constexpr double width = 364;

    std::function<void()> openSettings, hideIcon, quit, done;
    // None: the shared controller.
    std::shared_ptr<MosaqController> controller;

    // The size picker's keys: the user's choice, else the recommended one; empty when cleared.
    static std::string sizePickerKeys(const MosaqPreferences& preferences);
    // Acts only while the front application is still the one the row was drawn for.
    static void setIgnored(MosaqController& controller, const MosaqFrontApp& drawn, bool ignored);
    static void setEnabled(MosaqController& controller, bool enabled);

    platform::ui::View body() const;

  private:
    platform::ui::View header(const MosaqState& state) const;
    platform::ui::View frontAppRow(const MosaqFrontApp& app, bool ignored) const;
    platform::ui::View commands(const MosaqState& state) const;
};

struct MenuBarPanelView {
    // The transparent margin around the visible panel.
    static constexpr double marginTop = 24, marginSides = 48, marginBottom = 84;

    std::function<void()> openSettings, hideIcon, quit, done, resized;
    std::shared_ptr<MosaqController> controller;
    platform::ui::State<bool> appeared{false};

    platform::ui::View body() const;
};

}  // namespace pellucor
