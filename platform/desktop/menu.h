#pragma once

// Menus of the simulated Mac: a menu holds items; an item has a title, an
// action sent to the first responder by name (or its own behaviour in a
// subclass), a key equivalent with its modifier mask, and maybe a submenu.
// A key press that reaches a menu runs the item whose key equivalent it is.

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/window_list.h"

namespace pellucor::platform {

class Menu;

class MenuItem {
  public:
    // An item whose mask is not set answers to command and the key.
    static constexpr unsigned defaultModifierMask = DesktopEvent::commandFlag;

    // `action` is a selector name such as "hide:"; empty: no action.
    MenuItem(std::string title, std::string action, std::string keyEquivalent);
    virtual ~MenuItem() = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    static std::shared_ptr<MenuItem> separator();

    const std::string& title() const { return title_; }
    const std::string& action() const { return action_; }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    unsigned keyEquivalentModifierMask() const { return modifierMask_; }
    void setKeyEquivalentModifierMask(unsigned mask) { modifierMask_ = mask; }
    bool isSeparator() const { return separator_; }
    const std::shared_ptr<Menu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<Menu> submenu) { submenu_ = std::move(submenu); }

    // Runs the item: sends its action to the first responder.
    virtual void perform();

  private:
    std::string title_;
    std::string action_;
    std::string keyEquivalent_;
    unsigned modifierMask_ = defaultModifierMask;
    bool separator_ = false;
    std::shared_ptr<Menu> submenu_;
};

class Menu {
  public:
    explicit Menu(std::string title) : title_(std::move(title)) {}
    virtual ~Menu() = default;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    const std::string& title() const { return title_; }
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    void addItem(std::shared_ptr<MenuItem> item) { items_.push_back(std::move(item)); }
    // The first item with that title, here or in a submenu; null when none.
    MenuItem* itemWithTitle(const std::string& title) const;

    // Runs the item (here or in a submenu) whose key equivalent the key press
    // is: same characters, ignoring case, and exactly the item's modifiers.
    virtual bool performKeyEquivalent(const DesktopEvent& event);

  private:
    std::string title_;
    std::vector<std::shared_ptr<MenuItem>> items_;
};

}  // namespace pellucor::platform
