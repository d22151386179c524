/*
 * Shows what one edge or corner does and lets the user change it. body reads the choice from the
 * preferences' layout for the orientation, and actions reduces it to a list of window actions that
 * feeds the scene's places, its label and the "Picks one of" row. The edits go through
 * AreaChoiceMenu or restoreDefaults into the preferences, and observing those brings the new
 * choice back here.
 */
#include "app/settings/pages/area_page.h"

#include "app/components/action_pictogram.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/area_choice_menu.h"
#include "app/settings/pages/picture_aspect.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;

std::string AreaPage::choiceDescription(const SnapAreaChoice& choice) {
    // Handled apart because the menu's entry title wouldn't say what happens to a window dropped
    // here.
    if (choice.kind() == SnapAreaChoice::Kind::none) return "Nothing: a window dragged here stays where it’s dropped";
    return AreaChoiceMenu::entryTitle(choice);
}

// The order of a compound's actions matters to the callers: the first one gives the scene its
// label, and earlier ones win when places overlap.
std::vector<WindowAction> AreaPage::actions(const SnapAreaChoice& choice) {
    if (auto action = choice.action()) return {*action};
    if (auto compound = choice.compound()) return compound->actions();
    return {};
}

std::vector<Rect> AreaPage::previewPlaces(const SnapAreaChoice& choice, double aspect) {
    std::vector<Rect> places;
    for (WindowAction action : actions(choice)) {
        const Rect place = pictogramRect(action, aspect);
        bool clear = true;
        for (const Rect& taken : places) {
            const Rect overlap = place.intersection(taken);
            // Places that only share a border, or overlap by a sliver of rounding error, both
            // stay. If the actions fill the left half, the top left quarter and the right half in
            // turn, the quarter overlaps the first by 0.25 and is dropped, while the right half
            // overlaps it by 0 and is kept.
            if (!overlap.isNull() && overlap.width() * overlap.height() > 0.0001) clear = false;
        }
        if (clear) places.push_back(place);
    }
    return places;
}

void AreaPage::restoreDefaults() const { preferences->resetSnapAreas(orientation); }

View AreaPage::body() const {
    observe(PreferenceChanges{preferences});
    const MosaqState& state = observe(controller->state());
    const double aspect = PictureAspect::oriented(firstDisplayAspect(state.displays), orientation);
    const SnapAreaLayout& layout = preferences->snapAreaLayout(orientation);
    const SnapAreaChoice choice = layout.choice(directional);
    const std::vector<WindowAction> picks = actions(choice);
    const std::string word(orientation.title());

    std::optional<std::string> label;
    if (!picks.empty()) label = std::string(picks.front().title());
    View screen = ScreenScene{previewPlaces(choice, aspect), aspect, label, directional, std::nullopt, 10, 14};
    // A portrait screen as wide as the page would be very tall, so it is fitted within a limit of
    // 300 instead.
    View scene = orientation == ScreenOrientation::portrait ? PictureAspect::fittedWithin(screen, aspect, 300)
                                                            : PictureAspect::fitted(screen, aspect);

    std::vector<View> content{
        scene.frame(Frame().maxWidth(INFINITY)),
        MosaqSettingRow{.symbol = "rectangle.dashed",
                        .title = "Does",
                        .subtitle = choiceDescription(choice),
                        .control = AreaChoiceMenu{orientation, directional, choice, controller}},
    };
    if (choice.compound()) {
        std::string titles;
        for (WindowAction action : picks)
            titles += (titles.empty() ? "" : ", ") + std::string(action.title());
        content.push_back(MosaqSettingRow{.symbol = "list.bullet", .title = "Picks one of", .subtitle = titles});
    }
    // Compares the orientation's whole layout, not just this area, because the button resets all
    // of its areas. It can therefore show on the page of an area that still has its default.
    const bool changed = layout != SnapAreaLayout::standard(orientation);
    content.push_back(
        changed ? HStack(VerticalAlignment::center, std::nullopt,
                         {Spacer(),
                          Button("Restore Default " + word + " Areas", [self = *this] { self.restoreDefaults(); })
                              .buttonStyle(mosaqPillStyle()),
                          Spacer()})
                      .transition(Transition::opacity())
                : EmptyView());
    return View(MosaqInspectorPage{.title = std::string(directional.title()),
                                   .subtitle = word + " screens · " + std::string(choice.title()),
                                   .content = std::move(content)})
        .animation(PellucorMotion::standard(), choice);
}

}  // namespace pellucor
