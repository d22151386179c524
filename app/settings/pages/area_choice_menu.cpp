/*
 * Turns the choices offered for one edge or corner into a menu and writes the picked one to the
 * preferences through the controller. body shows the current choice as the face, items builds the
 * entries, and each entry's handler calls pick.
 */
#include "app/settings/pages/area_choice_menu.h"

#include <algorithm>

#include "app/components/mosaq_pill_style.h"
#include "app/core/mosaq_preferences.h"
#include "kit/ui/house.h"
#include "kit/ui/setting_row.h"

namespace pellucor {

using namespace platform::ui;

std::string AreaChoiceMenu::entryTitle(const SnapAreaChoice& choice) {
    if (auto compound = choice.compound()) return std::string(compound->title());
    return std::string(choice.title());
}

// The closure captures by reference, which relies on withAnimation running it before returning.
void AreaChoiceMenu::pick(const SnapAreaChoice& picked) const {
    withAnimation(PellucorMotion::standard(),
                  [&] { controller->preferences().setSnapArea(picked, directional, orientation); });
}

std::vector<MenuItem> AreaChoiceMenu::items() const {
    const std::vector<SnapAreaChoice> offered = SnapAreaChoice::options(directional, orientation);
    // Each handler keeps its own copy of the menu and the option, since it runs after items has
    // returned.
    auto entry = [this](const SnapAreaChoice& option) {
        auto self = *this;
        return MenuItem::button(
            entryTitle(option), [self, option] { self.pick(option); }, option == choice);
    };
    // Doing nothing comes first and outside the sections; the loops below add only compounds and
    // actions, so it isn't listed twice.
    std::vector<MenuItem> items{entry(SnapAreaChoice::none())};
    std::vector<MenuItem> compounds;
    for (const SnapAreaChoice& option : offered)
        if (option.compound()) compounds.push_back(entry(option));
    if (!compounds.empty()) items.push_back(MenuItem::section("Along the edge", std::move(compounds)));
    for (WindowAction::Group group : WindowAction::Group::allCases()) {
        std::vector<MenuItem> actions;
        for (WindowAction action : group.actions()) {
            // Walking the groups gives the families their order, and the search drops actions this
            // area doesn't offer. A group left with none gets no heading.
            const SnapAreaChoice option = SnapAreaChoice::ofAction(action);
            if (std::find(offered.begin(), offered.end(), option) != offered.end()) actions.push_back(entry(option));
        }
        if (!actions.empty()) items.push_back(MenuItem::section(std::string(group.title()), std::move(actions)));
    }
    return items;
}

View AreaChoiceMenu::body() const {
    const State<bool>& hover = hovering;
    // The kit's pop-up face: the short title, then the chevrons in place of the menu's indicator.
    // On the page's white card it is drawn as the plain pills are, so it reads as a button.
    View face = mosaqPillSurface(popup::pillLabel(std::string(choice.title()), *hovering).lineLimit(1), Capsule());
    return Menu(face, items()).buttonStyle(PlainButtonStyle()).fixedSize().onHover([hover](bool inside) {
        hover.set(inside);
    });
}

}  // namespace pellucor
