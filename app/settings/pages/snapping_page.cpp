/*
 * Builds the page for snapping as a whole and holds the words for its skip keys. The body first
 * observes the preferences and the controller's state, then reads the switch and the key afresh
 * for everything it draws. Input leaves by two ways: the switch writes through the controller, the
 * key picker straight to the preferences. The picker works on raw string values, so a choice is
 * turned back into a key before it is stored.
 */
#include "app/settings/pages/snapping_page.h"

#include "app/components/action_pictogram.h"
#include "app/components/mosaq_segmented.h"
#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/components/setting_module.h"
#include "app/menubar/preference_changes.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/picture_aspect.h"
#include "app/settings/pages/settings_page_colours.h"
#include "kit/ui/house.h"
#include "layout/sub_action.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// Both views point at string literals, which live as long as the program. Words built at run time
// would dangle here.
struct SkipKeyWords {
    std::string_view title;
    std::string_view segment;
};
// In case order.
constexpr SkipKeyWords skipKeyWords[SnapSkipKey::count] = {
    {"None", "None"}, {"⌘ Command", "⌘"}, {"⌥ Option", "⌥"}, {"⌃ Control", "⌃"}, {"⇧ Shift", "⇧"},
};

}  // namespace

// The ordinal is the index, with no range check. The table is sized by the key count, so a key
// added without a row still compiles and gets an empty title.
std::string SnappingPage::skipKeyTitle(SnapSkipKey key) { return std::string(skipKeyWords[key.ordinal()].title); }

std::string SnappingPage::skipKeySegment(SnapSkipKey key) { return std::string(skipKeyWords[key.ordinal()].segment); }

void SnappingPage::setSnapAreasOn(MosaqController& controller, bool on) { controller.preferences().setSnapAreasOn(on); }

void SnappingPage::chooseSkipKey(SnapSkipKey key) const { preferences->setSkipKey(key); }

View SnappingPage::body() const {
    observe(PreferenceChanges{preferences});
    const MosaqState& state = observe(controller->state());
    const double aspect = firstDisplayAspect(state.displays);
    const bool on = preferences->snapAreasOn();
    const SnapSkipKey key = preferences->skipKey();
    auto shared = controller;
    // The getter reads the preference at each call instead of capturing `on`, which would go stale
    // after the first flip. It holds a plain pointer, so the preferences must outlive the binding;
    // the setter shares ownership of the controller.
    Binding<bool> isOn([preferences = preferences] { return preferences->snapAreasOn(); },
                       [shared](bool value) { setSnapAreasOn(*shared, value); });

    std::vector<MosaqSegment<std::string>> segments;
    for (SnapSkipKey option : SnapSkipKey::allCases())
        segments.push_back({.value = std::string(option.rawValue()), .title = skipKeySegment(option)});
    // The picker's callback runs after this call has returned, so it keeps a copy of the page, not
    // `this`.
    auto self = *this;
    View chooser = View(MosaqSegmented<std::string>{.selection = std::string(key.rawValue()),
                                                    .options = std::move(segments),
                                                    .choose =
                                                        [self](const std::string& value) {
                                                            // A string that matches no key gives an empty result
                                                            // and changes nothing.
                                                            if (auto picked = SnapSkipKey::fromRawValue(value))
                                                                self.chooseSkipKey(*picked);
                                                        }})
                       .padding(Edges::leading(), 46);
    // None needs its own sentence, as its title can't follow "Hold". With Option the detail reads
    // "Hold ⌥ Option while dragging to leave the window where you drop it."
    const std::string detail =
        key == SnapSkipKey::none
            ? "Choose a key to hold while dragging, to leave a window where you drop it."
            : "Hold " + skipKeyTitle(key) + " while dragging to leave the window where you drop it.";

    // With snapping off the picture fades to 0.6 and the skip row is disabled, while the switch in
    // the head stays usable to turn it on again. The animation is tied to `on`, so choosing
    // another key doesn't start it.
    return View(MosaqInspectorPage{
                    .title = title,
                    .subtitle = on ? "On" : "Off",
                    .content =
                        {MosaqPageHead{
                             .symbol = "rectangle.dashed",
                             .color = SettingsPageColours::blue(),
                             .title = "Snap areas",
                             .detail =
                                 "Drag a window by its title bar to an edge or a corner: a glass preview shows where "
                                 "it will go, and it goes there when you let go.",
                             .control = MosaqSwitch{.title = "Snap areas", .isOn = isOn}},
                         PictureAspect::fitted(ScreenScene{{pictogramRect(WindowAction::firstTwoThirds, aspect)},
                                                           aspect,
                                                           std::string(SubAction(SubAction::leftTwoThirds).title()),
                                                           SnapDirectional::bottom,
                                                           std::nullopt,
                                                           10,
                                                           14},
                                               aspect)
                             .opacity(on ? 1 : 0.6),
                         View(SettingModule{.symbol = "hand.raised",
                                            .title = "Skip snapping",
                                            .detail = detail,
                                            .control = chooser})
                             .disabled(!on),
                         MosaqNote{
                             "If macOS’s own tiling also moves windows dragged to an edge, turn off “Drag windows to "
                             "screen edges to tile” in Desktop & Dock"}}})
        .animation(PellucorMotion::standard(), on);
}

}  // namespace pellucor
