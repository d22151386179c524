#pragma once

// Input routing: pointer presses, drags and releases to the button, tap or
// drag gesture under them; hover to the hover handlers under the pointer;
// the scroll wheel to the scroll view under it; keys to the focused text
// field, then key handlers outwards from focus, then shortcuts; focus and its
// bindings. Every delivered event evaluates the tree again.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/ui/element_tree.h"
#include "platform/ui/identity_records.h"

namespace pellucor::platform::ui {

class ViewHost;

class InputRouter {
  public:
    // `host` is brought up to date before an event and searched for key
    // handlers. After one, `afterEvent` evaluates again; with true, the event
    // changed only what its handlers set in state (a hover), so only the views
    // holding that state need it.
    InputRouter(ViewHost& host, ElementTree& tree, IdentityRecords& records,
                std::function<void(bool onlyState)> afterEvent)
        : host_(host), tree_(tree), records_(records), afterEvent_(std::move(afterEvent)) {}

    void mouseDown(Point p);
    void mouseDragged(Point p);
    void mouseUp(Point p);
    void mouseMoved(Point p);
    void mouseExited();
    void hoverEnter(const std::string& identity);
    void hoverLeave(const std::string& identity);
    void scrollWheel(Point p, double dx, double dy);
    void keyDown(const KeyEvent& event);
    void focus(const std::string& identity);
    // Nothing focused any more; the focus bindings are told.
    void resignFocus();
    void activate(const std::string& identity);
    void adjust(const std::string& identity, AccessibilityAdjustment direction);

    // After an evaluation: focus follows the focus bindings that changed, and
    // is lost with the view that had it. A binding's value changes with an
    // evaluation of the view holding it, so only the elements changed after
    // the stamp `since` are looked at.
    void followFocusBindings(Element& root, std::uint64_t since = 0);
    bool isPressed(const std::string& identity) const { return pressedButtons_.count(identity) > 0; }
    const std::optional<std::string>& focused() const { return focused_; }

  private:
    struct Press {
        std::string identity;
        enum class Kind { button, tap, drag } kind;
        Point start;
        bool dragging = false;
    };

    void beforeEvent();
    bool deliverHover(const std::string& identity, bool inside);
    Point local(const std::string& identity, Point p) const;
    // A drag's start and current points in the coordinate space its gesture asks for.
    DragValue dragValue(const DragGesture& g, const std::string& identity, Point start, Point current) const;
    bool deliverToKeyHandlers(const Element* focusedElement, const KeyEvent& event);
    // Moves the focus; the field that takes it has its insertion point at
    // its text's end, the one that loses it none.
    void setFocused(std::optional<std::string> identity);

    ViewHost& host_;
    ElementTree& tree_;
    IdentityRecords& records_;
    std::function<void(bool onlyState)> afterEvent_;
    std::optional<Press> press_;
    std::set<std::string> pressedButtons_;
    std::set<std::string> hovered_;
    std::optional<std::string> focused_;
};

}  // namespace pellucor::platform::ui
