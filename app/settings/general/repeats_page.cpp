/*
 * Lets the user choose what a repeated shortcut does and pictures the outcome. The body reads the
 * current mode from the preferences and derives the picture, its label, the subtitle and the
 * detail text from it. A pick in the chooser travels as text, is turned back into a mode and goes
 * through choose to the controller's preferences. The preference subscription then evaluates the
 * body again.
 */
#include "app/settings/general/repeats_page.h"

#include "app/components/action_pictogram.h"
#include "app/components/mosaq_segmented.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/components/setting_module.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"
#include "app/settings/pages/page_support.h"
#include "kit/ui/house.h"
#include "kit/ui/house_environment.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

// A mode that does not resize needs one rectangle, the left half. A resizing mode gets three in
// the order the presses give them: half, two thirds, one third.
std::vector<Rect> RepeatsPage::places(RepeatMode mode, double aspect) {
    if (!mode.resizes()) return {pictogramRect(WindowAction::leftHalf, aspect)};
    return {pictogramRect(WindowAction::leftHalf, aspect), pictogramRect(WindowAction::firstTwoThirds, aspect),
            pictogramRect(WindowAction::firstThird, aspect)};
}

// Tests for off, not for resizing as places does. A mode that is on but leaves the size alone
// therefore has a single rectangle labelled "Again and again".
std::string RepeatsPage::label(RepeatMode mode) {
    if (mode == RepeatMode::off) return std::string(WindowAction(WindowAction::leftHalf).title());
    return "Again and again";
}

void RepeatsPage::choose(MosaqController& controller, RepeatMode mode) { controller.preferences().setRepeatMode(mode); }

View RepeatsPage::body() const {
    const MosaqState& state = observe(controller->state());
    MosaqPreferences& shown = preferences ? *preferences : controller->preferences();
    // The mode is kept in the preferences, so observing the controller's state alone would not be
    // enough to follow a change to it.
    observe(PreferenceChanges{&shown});
    const RepeatMode mode = shown.repeatMode();
    const double aspect = firstDisplayAspect(state.displays);

    // The chooser keys its segments by text: the modes go by their raw values.
    std::vector<MosaqSegment<std::string>> options;
    // Built from allCases, so a mode added to the type gets its segment here without a change to
    // this page.
    for (RepeatMode option : RepeatMode::allCases())
        options.push_back({.value = std::string(option.rawValue()), .title = std::string(option.title())});
    // Shared ownership for the chooser's callback, which can run after this page value is gone.
    // Text that matches no mode's raw value is ignored and leaves the preference as it was.
    std::shared_ptr<MosaqController> owner = controller;
    View chooser = MosaqSegmented<std::string>{.selection = std::string(mode.rawValue()),
                                               .options = std::move(options),
                                               .choose = [owner](const std::string& chosen) {
                                                   if (auto picked = RepeatMode::fromRawValue(chosen))
                                                       choose(*owner, *picked);
                                               }};
    // Set in the environment at the end, which offers the topic's colour to the whole page instead
    // of passing it to each component.
    const Color& tint = topicTint(MosaqGeneralTopic::repeats);
    return View(
               MosaqInspectorPage{
                   .title = "Pressing again",
                   .subtitle = std::string(mode.title()),
                   .content =
                       {pageScene(
                            ScreenScene{places(mode, aspect), aspect, label(mode), std::nullopt, std::nullopt, 10, 14}),
                        SettingModule{.symbol = "arrow.triangle.2.circlepath",
                                      .title = "Pressing a shortcut again",
                                      .detail = std::string(mode.detail()),
                                      .control = chooser},
                        MosaqNote{"Half, two-thirds, then one third. Moving the window by hand starts again at half"}}})
        .environment(settingTint, std::optional<Color>(tint))
        .animation(PellucorMotion::standard(), mode);
}

}  // namespace pellucor
