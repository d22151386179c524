/*
 * Lays out the menu bar's titles from left to right and turns a mouse press on one into an open
 * pop-up menu. The list is built afresh on each call from the menu bar's frame and the front
 * application, and the press handler asks for it again at the moment of the press. Both therefore
 * follow whichever application is in front, and nothing is kept between calls.
 */
#include "platform/render/menu_bar_menus.h"

#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"
#include "platform/render/pop_up_menu_window.h"
#include "platform/render/text_engine.h"

namespace pellucor::platform::render {

namespace {

constexpr double firstTitle = 16;
constexpr double titleSpacing = 20;

}  // namespace

std::vector<MenuBarTitle> menuBarTitles() {
    std::vector<MenuBarTitle> titles;
    const Rect bar = WindowList::current().menuBarFrame();
    auto front = Desktop::current().frontmost();
    if (bar.isNull() || !front) return titles;
    auto& engine = TextEngine::shared();
    FontSpec bold;
    bold.size = 13;
    bold.weight = 700;
    FontSpec regular;
    regular.size = 13;
    const auto& application = Application::shared();
    // The menus can be read only when the front application is this one; for another application
    // `menus` stays null and its name is the single title.
    const bool ours = front == RunningApplication::current() &&
                      application.activationPolicy() == ActivationPolicy::regular && application.mainMenu();
    const auto* menus = ours ? &application.mainMenu()->items() : nullptr;
    double x = bar.minX() + firstTitle;
    auto add = [&](std::string title, bool isBold, std::shared_ptr<platform::Menu> menu) {
        // The width must be taken in the weight the title is drawn in, or the titles after it
        // shift. In a bar starting at 0, a first title 40 wide has its text at 16 and its frame
        // from 6 to 66; the next text starts at 76 and its frame at 66, so neighbouring frames
        // touch without a gap.
        const double width = engine.lineWidth(title, isBold ? bold : regular);
        // Half the spacing either side belongs to the title, as its highlight does.
        titles.push_back({std::move(title), Rect(x - titleSpacing / 2, bar.minY(), width + titleSpacing, bar.height()),
                          isBold, std::move(menu)});
        x += width + titleSpacing;
    };
    const std::string name = front->localizedName().value_or("");
    // The first menu opens under the application's name and its own title is not used, which is
    // why the loop below starts at 1.
    if (!name.empty()) add(name, true, menus && !menus->empty() ? menus->front()->submenu() : nullptr);
    if (menus) {
        for (std::size_t index = 1; index < menus->size(); ++index)
            add((*menus)[index]->title(), false, (*menus)[index]->submenu());
    }
    return titles;
}

void installMenuBarMenus() {
    WindowList::setMenuBarPressHandler([](const DesktopEvent& event) {
        if (event.type != DesktopEvent::Type::leftMouseDown) return false;
        for (const MenuBarTitle& title : menuBarTitles()) {
            // Half-open, so that a press on the edge two frames share belongs to one title. A
            // title without a menu lets the press go unhandled.
            if (!title.menu || !title.frame.containsHalfOpen(event.location)) continue;
            PopUpMenuWindow::open(PopUpMenuWindow::entriesOf(*title.menu), {title.frame.minX(), title.frame.minY()});
            return true;
        }
        return false;
    });
}

}  // namespace pellucor::platform::render
