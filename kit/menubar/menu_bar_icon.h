#pragma once

// The kit's menu-bar status item: a template image whose clicks go through
// the click logic to its owner's panel, pointer tests over the item and the
// panel, and a visibility kept in step with the "showsMenuBarIcon" default
// both ways (the user's Command-drag writes the default; a write of the
// default shows or hides the item, closing the panel first). Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/menubar/menu_bar_item_clicks.h"
#include "platform/desktop/status_bar.h"
#include "platform/foundation/notification_center.h"
#include "platform/render/window.h"

namespace pellucor {

class MenuBarIcon : public std::enable_shared_from_this<MenuBarIcon> {
  public:
    static constexpr const char* visibilityKey = "showsMenuBarIcon";
    // Diagnostic lines of the click logic; the application leaves it unset.
    static std::function<void(const std::string&)> log;

    // Answers whether the panel showed.
    using OpenAction = std::function<bool(platform::StatusBarButton&)>;
    static std::shared_ptr<MenuBarIcon> make(platform::StatusItemImage image, std::string title,
                                             std::optional<std::string> autosaveName, OpenAction open,
                                             std::function<void()> close);
    ~MenuBarIcon();
    MenuBarIcon(const MenuBarIcon&) = delete;
    MenuBarIcon& operator=(const MenuBarIcon&) = delete;

    // Absent, or anything but a Boolean, means shown.
    static bool showsIcon();
    static void setShowsIcon(bool shows);

    platform::StatusItem& item() { return *item_; }
    platform::StatusBarButton* button() { return item_->button(); }
    MenuBarItemClicks& clicks() { return *clicks_; }

    bool pointerIsOverItem() const;
    bool pointerIsInPanel() const;
    bool pointerIsInItemOrPanel() const { return pointerIsOverItem() || pointerIsInPanel(); }

    void panelOpened() { clicks_->opened(); }
    void panelClosed() { clicks_->closed(); }

    // Asks whether to hide the item; "Hide Icon" writes the default.
    void confirmHide(const std::string& appName);

    // Set by the owner while its panel is shown.
    std::weak_ptr<platform::render::Window> panel;
    // Top, left (leading), bottom, right (trailing).
    platform::ui::EdgeInsets panelRoom;

  private:
    MenuBarIcon() = default;
    void followDefault();

    std::shared_ptr<platform::StatusItem> item_;
    OpenAction open_;
    std::function<void()> close_;
    std::shared_ptr<MenuBarItemClicks> clicks_;
    platform::Subscription visibility_;
    std::optional<platform::NotificationCenter::Token> defaultsObserver_;
};

}  // namespace pellucor
