#pragma once

// The titles of the menu bar: the front application's name and, while this
// application is in front and regular, its main menu's titles after it.
// The screen picture draws them where they are listed here, and a press on
// one of ours opens its menu as a pop-up menu under the title.

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/menu.h"
#include "platform/geometry/geometry.h"

namespace pellucor::platform::render {

struct MenuBarTitle {
    std::string title;
    // In the screens' space, the menu bar's height.
    Rect frame;
    bool bold = false;
    // Ours only: the menu the title opens.
    std::shared_ptr<platform::Menu> menu;
};

std::vector<MenuBarTitle> menuBarTitles();

// Makes presses on our titles open their menus (process-wide, once).
void installMenuBarMenus();

}  // namespace pellucor::platform::render
