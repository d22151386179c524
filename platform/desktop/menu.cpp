/*
 * Finds menu items by title or key press, going depth first through submenus in the order items
 * were added. A matching key press runs the item's perform, which by default sends its action name
 * through the shared Application.
 */
#include "platform/desktop/menu.h"

#include <cctype>

#include "platform/desktop/application.h"

namespace pellucor::platform {

namespace {

// Other flags in an event are masked out, so they cannot spoil a match.
constexpr unsigned modifierBits =
    DesktopEvent::shiftFlag | DesktopEvent::controlFlag | DesktopEvent::optionFlag | DesktopEvent::commandFlag;

std::string lowercase(std::string text) {
    // The cast keeps bytes above 127, as in UTF-8 text, within the range tolower accepts.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

MenuItem::MenuItem(std::string title, std::string action, std::string keyEquivalent)
    : title_(std::move(title)), action_(std::move(action)), keyEquivalent_(std::move(keyEquivalent)) {}

std::shared_ptr<MenuItem> MenuItem::separator() {
    auto item = std::make_shared<MenuItem>("", "", "");
    item->separator_ = true;
    return item;
}

void MenuItem::perform() {
    if (!action_.empty()) Application::shared().sendAction(action_);
}

MenuItem* Menu::itemWithTitle(const std::string& title) const {
    for (const auto& item : items_) {
        if (item->title() == title) return item.get();
        if (item->submenu()) {
            if (auto* found = item->submenu()->itemWithTitle(title)) return found;
        }
    }
    return nullptr;
}

bool Menu::performKeyEquivalent(const DesktopEvent& event) {
    if (event.type != DesktopEvent::Type::keyDown) return false;
    const std::string pressed = lowercase(event.characters);
    for (const auto& item : items_) {
        if (item->submenu() && item->submenu()->performKeyEquivalent(event)) return true;
        if (item->isSeparator() || item->keyEquivalent().empty()) continue;
        if (lowercase(item->keyEquivalent()) != pressed) continue;
        // With a mask of command alone, command and H matches "h", but shift, command and H does
        // not.
        if ((event.modifierFlags & modifierBits) != (item->keyEquivalentModifierMask() & modifierBits)) continue;
        item->perform();
        return true;
    }
    return false;
}

}  // namespace pellucor::platform
