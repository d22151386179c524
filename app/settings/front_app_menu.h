#pragma once

// The menu classes of the main menu: `FrontAppMenu` keeps the key
// equivalents quiet unless this application is active and regular (so
// Command-Q or Command-W pressed while one of our non-activating panels has
// the keyboard reaches nothing), and `ClosureMenuItem` runs a closure.

#include <functional>
#include <string>

#include "platform/desktop/menu.h"

namespace pellucor {

class FrontAppMenu : public platform::Menu {
  public:
    using Menu::Menu;
    bool performKeyEquivalent(const platform::DesktopEvent& event) override;
};

class ClosureMenuItem : public platform::MenuItem {
  public:
    // `keyEquivalent` is empty for an item without one.
    ClosureMenuItem(std::string title, std::string keyEquivalent, std::function<void()> handler)
        : MenuItem(std::move(title), "run", std::move(keyEquivalent)), handler_(std::move(handler)) {}

    void run() {
        if (handler_) handler_();
    }
    void perform() override { run(); }

  private:
    std::function<void()> handler_;
};

}  // namespace pellucor
