#pragma once

// Clicks on a status item turned into opening and closing its owner's panel,
// the same on every system: before 27 through the button's mouse-up action
// and its highlight, from 27 on through expanded-interface sessions. The
// owner's side and the platform's side come in as records of functions, so
// the logic runs in tests without either.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/menubar/menu_bar_click_rules.h"
#include "platform/desktop/status_bar.h"

namespace pellucor {

class MenuBarItemClicks : public std::enable_shared_from_this<MenuBarItemClicks> {
  public:
    struct Actions {
        std::function<bool()> open;  // true when the panel opened
        std::function<void()> close;
        std::function<bool()> pointerIsInPanel;
    };
    struct System {
        bool usesSessions = false;
        std::function<void()> cancelSession;
        std::function<void(bool)> highlight;
        std::function<bool()> mouseIsDown;
        std::function<double()> now;
    };

    static std::shared_ptr<MenuBarItemClicks> make(Actions actions, System system);
    // Builds the platform's system for the item (held weakly) and wires it.
    static std::shared_ptr<MenuBarItemClicks> make(const std::shared_ptr<platform::StatusItem>& item, Actions actions);
    ~MenuBarItemClicks();

    // The owner's requests and reports.
    void close();
    void opened();
    void closed();

    bool isOpen() const { return rules_.isOpen; }
    const MenuBarClickRules& rules() const { return rules_; }
    bool takesClicks() const { return takesClicks_; }
    void setTakesClicks(bool takes);
    std::function<void(const std::string&)> log;

    // The platform's calls.
    void clickedButton();
    void sessionBegan();
    void sessionEnded();

  private:
    class SessionDelegate;
    MenuBarItemClicks(Actions actions, System system) : actions_(std::move(actions)), system_(std::move(system)) {}
    void wire();
    void refreshHighlight();
    void tryOpen();
    void recordClose();
    void write(const std::string& line) const;

    Actions actions_;
    System system_;
    MenuBarClickRules rules_;
    std::shared_ptr<SessionDelegate> sessionDelegate_;
    std::weak_ptr<platform::StatusItem> item_;
    bool takesClicks_ = true;
    std::optional<platform::CellHighlightMask> highlightsBy_;
};

}  // namespace pellucor
