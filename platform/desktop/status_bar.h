#pragma once

// The system status bar's items as this process makes them: each item has a
// button (image, accessibility label and value, tooltip, dimmed look,
// highlight, a target action sent on mouse-up), a visibility the user can
// take away by Command-dragging the item out of the menu bar, and, on systems
// from 27 on, expanded-interface sessions in place of the button's action.
// Items sit in the window list's menu bar while visible. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/event_monitor.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/published.h"

namespace pellucor::platform {

class StatusItem;

// The platform's square-item length.
inline constexpr double squareStatusItemLength = -2;

// The button cell's highlight mask: which looks a press lights up.
using CellHighlightMask = unsigned;
inline constexpr CellHighlightMask pushInCellMask = 1, changeGrayCellMask = 4;

class StatusBarButton {
  public:
    StatusItemImage image;
    std::string accessibilityLabel;
    std::string accessibilityValue;
    std::string toolTip;
    bool appearsDisabled = false;
    bool highlighted = false;
    // The target action; sent on the releases in `sendActionOn`.
    std::function<void()> action;
    EventMask sendActionOn = 0;
    // None when the button's cell is not a button cell.
    std::optional<CellHighlightMask> cellHighlightsBy = pushInCellMask | changeGrayCellMask;
};

// What an item tells about its expanded-interface session.
class StatusItemSessionDelegate {
  public:
    virtual ~StatusItemSessionDelegate() = default;
    virtual void sessionDidBegin(StatusItem& item) = 0;
    virtual void sessionDidEnd(StatusItem& item, bool animated) = 0;
};

// The frame of the little window that holds an item's button.
struct StatusItemWindow {
    Rect frame;
};

class StatusItem : public std::enable_shared_from_this<StatusItem> {
  public:
    // In the system status bar; a square length becomes the menu bar's height.
    static std::shared_ptr<StatusItem> make(double length);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    double length() const { return length_; }
    // Null for an item made without a button (the platform can answer so).
    StatusBarButton* button() { return button_ ? &*button_ : nullptr; }
    std::optional<StatusItemWindow> buttonWindow() const;

    std::optional<std::string> autosaveName;
    bool removalAllowed = false;

    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    // Heard after every change of `isVisible`.
    Subject<bool>& visibilityChanges() { return visibilityChanges_; }
    // The user drags the item out with Command held: hidden when allowed.
    bool removeByCommandDrag();

    // Sessions (systems from 27 on).
    std::weak_ptr<StatusItemSessionDelegate> expandedInterfaceDelegate;
    bool hasSession() const { return inSession_; }
    void cancelExpandedInterfaceSession();
    // The window server ends a session on a press away from the item.
    static void pressWillBeDelivered(const DesktopEvent& press);

    // The window list's record; 0 while hidden.
    int identifier() const { return identifier_; }
    // Tests: an item whose button the platform did not give.
    void dropButtonForTesting() { button_.reset(); }
    // Pushes the button's look to the window list.
    void sync();

  private:
    explicit StatusItem(double length);
    void mouse(const DesktopEvent& event);
    void endSession(bool animated);

    double length_;
    std::optional<StatusBarButton> button_ = StatusBarButton{};
    bool visible_ = false;
    bool inSession_ = false;
    int identifier_ = 0;
    Subject<bool> visibilityChanges_;
};

}  // namespace pellucor::platform
