#pragma once

// A pop-up menu of the simulated desktop: a window at the pop-up-menu level
// listing a menu's items, section headers and dividers, with the chosen
// item's check mark and its key equivalent. One menu is open at a time; it
// tracks the mouse while open (a press outside closes it and goes nowhere
// else), is the key window (arrows move the highlight, Return chooses,
// Escape closes) and gives the key back when it closes. Choosing closes the
// menu first, then runs the item. A menu taller than its screen's room
// fills the room and scrolls, its chosen entry in sight: an arrow at an end
// with more beyond it scrolls while the pointer rests on it, the wheel
// scrolls it, and the arrow keys bring the highlighted entry into view.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/menu.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/render/window.h"
#include "platform/ui/view.h"

namespace pellucor::platform::render {

struct PopUpMenuEntry {
    enum class Kind { item, header, divider };
    Kind kind = Kind::item;
    std::string title;
    // Shown at the right end, as "⌘W".
    std::string keyEquivalent;
    bool checked = false;
    bool enabled = true;
    std::function<void()> action;

    bool isChoosable() const { return kind == Kind::item && enabled; }
};

class PopUpMenuWindow : public Panel {
  public:
    static constexpr double rowHeight = 22;

    // Opens a menu with its top-left corner at `topLeft` (the screens' space),
    // at least `minWidth` wide, moved up or left to stay on the screen that
    // holds the point; the menu open before closes first.
    static std::shared_ptr<PopUpMenuWindow> open(std::vector<PopUpMenuEntry> entries, Point topLeft,
                                                 double minWidth = 0);
    // The menu open now, if any.
    static PopUpMenuWindow* current();
    static void closeCurrent();

    // A view menu's items (a section is its header, then its items) and a
    // desktop menu's (a submenu's item opens nothing here).
    static std::vector<PopUpMenuEntry> entriesOf(const std::vector<ui::MenuItem>& items);
    static std::vector<PopUpMenuEntry> entriesOf(const platform::Menu& menu);

    PopUpMenuWindow(std::vector<PopUpMenuEntry> entries, double minWidth);
    // The loop keeps a timer its handle drops: the arrows' one holds `this`.
    ~PopUpMenuWindow() override { arrowTimer_.invalidate(); }

    const std::vector<PopUpMenuEntry>& entries() const { return entries_; }
    std::optional<std::size_t> highlighted() const { return highlight_->value(); }
    // Closes, then runs the entry's action (nothing for one that cannot be chosen).
    void choose(std::size_t index);
    // The entry's row in the screens' space.
    Rect rowFrame(std::size_t index);
    void closeMenu();

    bool canBecomeKeyWindow() const override { return true; }
    double _cornerRadius() const override { return 6; }
    void sendEvent(const DesktopEvent& event) override;
    // Its display gone (or moved), the menu closes: it would stand where no
    // display is and still take the keys.
    void displaysChanged() override;

    // A menu taller than its room: the points of its rows shown, and how
    // far down them it is scrolled; none and 0 for a menu that fits.
    std::optional<double> viewport() const { return viewport_; }
    double scrolled() const { return scroll_->value(); }
    // Scrolls the rows, within their ends.
    void scrollBy(double points);

  private:
    void moveHighlight(int step);
    void showRows(std::optional<double> viewport);
    // The arrow the pointer rests on scrolls while it stays (-1 up, 1 down, 0 none).
    void restOnArrow(int direction);
    // Scrolls so the highlighted row is whole between the arrows.
    void revealHighlight();
    void reveal(std::size_t index);

    double minWidth_ = 0;
    // The room's width on a screen narrower than the widest row: the rows are cut to it.
    std::optional<double> widest_;
    std::optional<double> viewport_;
    double rowsHeight_ = 0;
    std::shared_ptr<Published<double>> scroll_ = std::make_shared<Published<double>>(0);
    Timer arrowTimer_;
    std::vector<PopUpMenuEntry> entries_;
    std::shared_ptr<Published<std::optional<std::size_t>>> highlight_;
    std::optional<WindowNumber> previousKey_;
    // The frame of the display it opened on; none off every display.
    std::optional<Rect> display_;
};

}  // namespace pellucor::platform::render
