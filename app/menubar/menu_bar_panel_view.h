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

    // The least the scrolling part keeps when the limit leaves less.
    static constexpr double minimumScrollHeight = 120;

    std::function<void()> openSettings, hideIcon, quit, done;
    // None: the shared controller.
    std::shared_ptr<MosaqController> controller;
    // The most the column may be high (the room on the screen under the
    // item): past it the part between the header and the commands scrolls.
    // None: as high as it needs.
    std::optional<double> maxHeight;
    platform::ui::State<double> headerHeight{0}, middleHeight{0}, commandsHeight{0};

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
    platform::ui::View cappedColumn(const MosaqState& state, platform::ui::View prompt, platform::ui::View front) const;
};

struct MenuBarPanelView {
    // The transparent margin around the visible panel.
    static constexpr double marginTop = 24, marginSides = 48, marginBottom = 84;

    std::function<void()> openSettings, hideIcon, quit, done, resized;
    std::shared_ptr<MosaqController> controller;
    // The visible panel's limit (the content's `maxHeight`).
    std::optional<double> maxContentHeight;
    platform::ui::State<bool> appeared{false};

    platform::ui::View body() const;
};

}  // namespace pellucor
