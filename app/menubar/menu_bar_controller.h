#pragma once

// The application's menu-bar presence: installs the status item with the
// mark, keeps its dimmed look and tooltip in step with the core's published
// state, and shows the panel under the item (a fresh window and root view
// each time) until a second click, a press elsewhere, Escape, one of the
// panel's own commands or the item leaving its menu bar closes it. One per
// process, main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/mosaq_controller.h"
#include "kit/menubar/menu_bar_icon.h"
#include "kit/menubar/menu_bar_panel_window.h"
#include "platform/desktop/status_bar.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"

namespace pellucor {

class MenuBarController : public std::enable_shared_from_this<MenuBarController> {
  public:
    static constexpr const char* title = "Pellucor Mosaq";
    // The window's transparent margin around the visible panel.
    static constexpr platform::ui::EdgeInsets panelRoom{24, 48, 84, 48};
    static constexpr double edgeInset = 8, gapBelowItem = 6, fadeInDuration = 0.16;
    static constexpr std::uint16_t escapeKeyCode = 53;

    static MenuBarController& shared();

    void install();
    // Closes the panel if shown; safe at any time.
    void closePanel();
    // Answers whether the panel showed.
    bool showPanel(platform::StatusBarButton& button);

    void showState(const MosaqState& state);
    // With a limit, the visible panel is at most that high (its middle scrolls).
    std::shared_ptr<MenuBarPanelWindow> makePanel(std::optional<double> maxPanelHeight = std::nullopt);
    // The room under the item down to the visible frame's bottom edge, less the inset.
    static std::optional<double> roomBelow(std::optional<Rect> screenVisibleFrame, Rect itemWindowFrame);
    void placePanel(MenuBarPanelWindow& panel, std::optional<Rect> screenVisibleFrame, Rect itemWindowFrame);
    void fitPanel();
    void watchEvents(platform::StatusItemWindow itemWindow);
    // Closes the panel when the item's window leaves `itemWindowFrame`.
    void watchScreens(Rect itemWindowFrame);
    void handleOutsideClick();
    // The event to pass on, or none when handled.
    std::optional<platform::DesktopEvent> handleLocalEvent(const platform::DesktopEvent& event,
                                                           platform::StatusItemWindow itemWindow);

    MenuBarIcon* icon() { return icon_.get(); }
    MenuBarPanelWindow* panel() { return panel_.get(); }
    std::optional<double> panelTop() const { return panelTop_; }
    std::size_t monitorCount() const { return monitors_.size(); }

    // What the commands do beyond the panel; the application's by default.
    std::function<void()> showSettings;
    std::function<void()> terminate;

    // Tests: back to before `install`.
    void reset();

  private:
    MenuBarController();
    struct MonitorToken {
        bool local;
        std::uint64_t token;
    };

    std::shared_ptr<MenuBarIcon> icon_;
    std::shared_ptr<MenuBarPanelWindow> panel_;
    void unwatch();

    std::vector<MonitorToken> monitors_;
    platform::NotificationCenter::Token screensWatch_;
    platform::Subscription stateWatch_;
    std::optional<double> panelTop_;
};

}  // namespace pellucor
