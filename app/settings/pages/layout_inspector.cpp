/*
 * Chooses between two pages by asking selectedLayout which layout the given id stands for. A
 * layout found is handed to LayoutPage with the same preferences, controller and router; otherwise
 * an invitation is built here, with a sample scene and the button that saves the first layout.
 * title makes the same lookup, so the heading matches the page shown.
 */
#include "app/settings/pages/layout_inspector.h"

#include "app/components/action_pictogram.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/layout_page.h"
#include "app/settings/pages/layouts_column.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/save_layout_button.h"
#include "app/settings/pages/settings_page_colours.h"
#include "kit/ui/house_environment.h"

namespace pellucor {

using namespace platform::ui;

namespace {
constexpr const char* layoutsTitle = "Layouts";
}  // namespace

std::string LayoutInspector::title(const MosaqPreferences& preferences, const std::optional<std::string>& id) {
    const auto layout = selectedLayout(preferences, id);
    return layout ? layout->name : std::string(layoutsTitle);
}

View LayoutInspector::body() const {
    // Both are observed before the branch, so whichever page is showing, a layout being saved or
    // deleted or a change of displays builds this view again.
    const MosaqState& state = observe(controller->state());
    observe(PreferenceChanges{preferences});
    if (auto layout = selectedLayout(*preferences, id))
        return View(LayoutPage{*layout, preferences, controller, router}).id("layout-page:" + layout->id);
    const double ratio = firstDisplayAspect(state.displays);
    // The sample takes the first display's proportions. Its height is limited through its width:
    // at a ratio of 1.6 the first frame allows 320 points, which makes the scene 200 high. The
    // second frame then takes the full width offered, so the limited scene sits centred in it.
    View scene = View(
        ScreenScene{{pictogramRect(WindowAction::firstTwoThirds, ratio), pictogramRect(WindowAction::topRight, ratio),
                     pictogramRect(WindowAction::bottomRight, ratio)},
                    ratio,
                    std::string("Coding"),
                    std::nullopt,
                    std::nullopt,
                    10,
                    14});
    // As tall as its share of the row makes it, at most 200 points: the card
    // is then as tall as its taller part, the texts centred beside it.
    scene = PictureAspect::fitted(std::move(scene), ratio)
                .frame(Frame().maxWidth(200 * ratio))
                .frame(Frame().maxWidth(infinity));
    // The amber tint is set on the whole page, so the controls inside pick it up from the
    // environment. The layout page above has already returned and doesn't get it from here.
    return View(
               MosaqInspectorPage{
                   .title = layoutsTitle,
                   .subtitle = "None saved yet",
                   .content = {MosaqPageHead{
                                   .symbol = "rectangle.3.group",
                                   .color = SettingsPageColours::amber(),
                                   .title = "Save where your windows are",
                                   .detail =
                                       "Put your windows where you like them, save the layout, and bring them all back "
                                       "in one go: from the menu bar, with a shortcut, or by itself when a display is "
                                       "plugged in.",
                                   .control = scene},
                               HStack(VerticalAlignment::center, std::nullopt,
                                      {Spacer(), SaveLayoutButton{controller, true, router}, Spacer()}),
                               MosaqNote{"Windows of apps that aren’t open are skipped, never opened"}},
                   .router = router})
        .environment(settingTint, std::optional<Color>(SettingsPageColours::amber()));
}

}  // namespace pellucor
