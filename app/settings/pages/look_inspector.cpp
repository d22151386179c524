/*
 * Builds the inspector for the Look topic it is given: a picture on top, then the control for that
 * setting and its explanation. body observes the controller's state for the shape of the display
 * and the preferences for the values, then passes the aspect ratio to the one builder that fits
 * the topic. The controls write to the preferences, so the picture and the words change through
 * the next build and not through state kept here.
 */
#include "app/settings/pages/look_inspector.h"

#include <algorithm>
#include <cmath>

#include "app/components/action_pictogram.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/components/setting_module.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/look_column.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/setting_binding.h"
#include "app/settings/pages/settings_page_colours.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"
#include "layout/sub_action.h"

namespace pellucor {

using namespace platform::ui;

// Moves and preview return from the switch; gaps leaves it for the number formatting below, which
// also gives the function a result on each path.
std::string LookInspector::subtitle(MosaqLookTopic topic, const MosaqPreferences& preferences) {
    switch (topic.value()) {
        case MosaqLookTopic::moves:
            return preferences.animates() ? "Glide into place" : "At once";
        case MosaqLookTopic::preview:
            return preferences.showsLabel() ? "Glass, with the place’s name" : "Glass";
        case MosaqLookTopic::gaps:
            break;
    }
    if (preferences.gap() == 0) return "None";
    // Drops the fraction, so 12.5 reads "12 points".
    return std::to_string(static_cast<long long>(std::trunc(preferences.gap()))) + " points";
}

namespace {

// The same ratio shapes the drawn screen and the frame it is fitted to; two different values would
// leave the picture stretched or with empty margins.
View scene(std::vector<Rect> places, double ratio, std::optional<std::string> label,
           std::optional<SnapDirectional> area, double gap) {
    return PictureAspect::fitted(ScreenScene{std::move(places), ratio, std::move(label), area, std::nullopt, gap, 14},
                                 ratio);
}

}  // namespace

View LookInspector::moves(double ratio) const {
    const bool animates = preferences->animates();
    // Bound to the getter and setter of one preference, so the switch and the text around it
    // follow the same value.
    Binding<bool> isOn = settingBinding(preferences, &MosaqPreferences::animates, &MosaqPreferences::setAnimates);
    return Group({
        scene({pictogramRect(WindowAction::leftHalf, ratio), pictogramRect(WindowAction::center, ratio)}, ratio,
              animates ? std::string("Gliding to the left half")
                       : std::string(WindowAction(WindowAction::leftHalf).title()),
              std::nullopt, 10),
        MosaqPageHead{
            .symbol = "wind",
            .color = SettingsPageColours::rose(),
            .title = "Glide into place",
            .detail = animates
                          ? "Windows glide to their place on a calm spring, about a quarter of a second, and never "
                            "bounce. A click stops it."
                          : "Windows jump to their place at once.",
            .control = MosaqSwitch{.title = "Glide into place", .isOn = isOn}},
        MosaqNote{"A window’s size changes once, at the start or the end of the move, so apps don’t stutter laying "
                  "themselves out"},
    });
}

View LookInspector::preview(double ratio) const {
    // Decides whether the picture carries a label, so the switch's effect can be seen right above
    // it. The glass and the highlighted bottom area are drawn either way.
    const bool named = preferences->showsLabel();
    Binding<bool> isOn = settingBinding(preferences, &MosaqPreferences::showsLabel, &MosaqPreferences::setShowsLabel);
    return Group({
        scene({pictogramRect(WindowAction::lastTwoThirds, ratio)}, ratio,
              named ? std::optional<std::string>(std::string(SubAction(SubAction::rightTwoThirds).title()))
                    : std::nullopt,
              SnapDirectional(SnapDirectional::bottom), 10),
        MosaqPageHead{
            .symbol = "text.below.photo",
            .color = SettingsPageColours::violet(),
            .title = "Name the place",
            .detail = "While you drag a window to a snap area, a pane of glass shows where it will go. The name says "
                      "which place it is.",
            .control = MosaqSwitch{.title = "Name the place", .isOn = isOn}},
    });
}

View LookInspector::gaps(double ratio) const {
    const double gap = preferences->gap();
    MosaqPreferences* settings = preferences;
    // The slider gets the value as it was at this build and hands changes to setGap. The closure
    // holds the preferences pointer, not this inspector, which may be gone by then.
    PointsSlider slider{
        .title = "Gaps", .value = gap, .upper = 24, .low = "minus", .high = "plus", .set = [settings](double points) {
            settings->setGap(points);
        }};
    // The picture draws a gap of at least 1, so that the three windows can be told apart even
    // without gaps: 0 is drawn as 1 while the value beside the title reads "None", and 10 is drawn
    // as 10.
    return Group({
        scene({pictogramRect(WindowAction::leftHalf, ratio), pictogramRect(WindowAction::topRight, ratio),
               pictogramRect(WindowAction::bottomRight, ratio)},
              ratio, std::nullopt, std::nullopt, std::max(1.0, gap)),
        SettingModule{.symbol = "square.split.2x1",
                      .title = "Gaps",
                      .detail = "Between windows side by side, and round the screen’s edges.",
                      .value = LookColumn::gapText(gap),
                      .control = View(slider).padding(EdgeInsets{.leading = 46})},
        MosaqNote{"No gaps for Almost maximise, Centre and Make larger or smaller, which keep their own sizes"},
    });
}

std::string_view LookInspector::title(MosaqLookTopic topic) {
    // Indexed by the topic's numeric value, so the order here has to match that of MosaqLookTopic,
    // and a new topic needs an entry.
    static constexpr std::string_view titles[] = {"Moves", "Preview", "Gaps"};
    return titles[static_cast<std::size_t>(topic.value())];
}

View LookInspector::body() const {
    const MosaqState& state = observe(controller->state());
    observe(PreferenceChanges{preferences});
    const double ratio = firstDisplayAspect(state.displays);
    // Whatever is neither moves nor preview is shown as gaps.
    View content = topic == MosaqLookTopic::moves     ? moves(ratio)
                   : topic == MosaqLookTopic::preview ? preview(ratio)
                                                      : gaps(ratio);
    // The two animations watch the switches. The gap is left out, so dragging its slider does not
    // start them.
    return View(MosaqInspectorPage{.title = std::string(title(topic)),
                                   .subtitle = subtitle(topic, *preferences),
                                   .content = {content},
                                   .router = router})
        .environment(settingTint, std::optional<Color>(SettingsPageColours::rose()))
        .animation(PellucorMotion::standard(), preferences->animates())
        .animation(PellucorMotion::standard(), preferences->showsLabel());
}

}  // namespace pellucor
