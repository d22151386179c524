/*
 * Builds the settings page for dragging windows with modifier keys held. The body takes one copy
 * of the stored setting, and the static helpers turn that copy into the texts, the picture and the
 * warning, so all parts of one drawing agree. The switch and the key picker write through a single
 * setter that takes both fields. The observed preferences then bring the body round again with a
 * new copy.
 */
#include "app/settings/general/anywhere_page.h"

#include <vector>

#include "app/components/action_pictogram.h"
#include "app/components/mosaq_segmented.h"
#include "app/components/mosaq_setting_row.h"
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

// None stands for "off", and each caller decides what that means: the subtitle puts "Off" in its
// place, while the picture passes it on and has no caption.
std::optional<std::string> AnywherePage::holdText(const AnywhereSettings& settings) {
    if (!settings.isOn) return std::nullopt;
    return "Hold " + settings.modifiers.glyphs() + " and drag";
}

std::string AnywherePage::subtitle(const AnywhereSettings& settings) { return holdText(settings).value_or("Off"); }

std::string AnywherePage::detail(const AnywhereSettings& settings) {
    if (!settings.isOn) return "Off: windows move by their title bars, as usual.";
    return "Hold " + settings.modifiers.glyphs() +
           " and drag anywhere in a window to move it. Drag with the right button to resize it from the nearest "
           "corner.";
}

// The last term is the only one about the tap; the others rule out the ordinary reasons for it to
// be silent. A locked state, for example, gives false even when nothing is listening.
bool AnywherePage::showsWarning(const AnywhereSettings& settings, const MosaqState& state) {
    return settings.isOn && state.isEnabled && state.hasAccessibility && !state.isLocked &&
           !state.engine.anywhereListening;
}

ScreenScene AnywherePage::picture(const AnywhereSettings& settings, double aspect) {
    return ScreenScene{{pictogramRect(WindowAction::center, aspect)},
                       aspect,
                       holdText(settings),
                       std::nullopt,
                       "arrow.up.and.down.and.arrow.left.and.right",
                       10,
                       14};
}

View AnywherePage::body() const {
    // Held in a shared pointer for the whole body, because the state reference and the preferences
    // below are reached through it.
    auto owner = pageController(controller);
    MosaqPreferences* shown = &pagePreferences(preferences, *owner);
    const MosaqState& state = observe(owner->state());
    // The setting is read from the preferences and not from the controller's state, so it needs
    // its own observation for a setter call to redraw the page.
    observe(PreferenceChanges{shown});
    const MosaqGeneralTopic topic = MosaqGeneralTopic::anywhere;
    // Each control changes its own field and keeps the other as drawn.
    const AnywhereSettings drawn = shown->anywhere();

    // The setter replaces both fields, so the modifiers are passed back unchanged. With
    // Control-Option chosen, switching off stores false with Control-Option, and switching on
    // again finds the same keys.
    Binding<bool> on([drawn] { return drawn.isOn; },
                     [shown, drawn](bool value) { shown->setAnywhere(value, drawn.modifiers); });
    View head = MosaqPageHead{.symbol = std::string(topicSymbol(topic)),
                              .color = topicTint(topic),
                              .title = "Move and resize from anywhere",
                              .detail = detail(drawn),
                              .control = MosaqSwitch{.title = "Move and resize from anywhere", .isOn = on}};

    // The segments carry raw values, the type the control is instantiated with; the selection is
    // converted the same way, and the chosen value is turned back into KeyModifiers before it is
    // stored.
    std::vector<MosaqSegment<KeyModifiers::RawValue>> options;
    for (KeyModifiers choice : AnywhereSettings::choices())
        options.push_back({.value = choice.rawValue(), .title = choice.glyphs()});
    View keys = SettingModule{.symbol = "keyboard",
                              .title = "Keys to hold",
                              .detail = "Held while you press, then let go of them whenever you like.",
                              .control = View(MosaqSegmented<KeyModifiers::RawValue>{
                                                  .selection = drawn.modifiers.rawValue(),
                                                  .options = std::move(options),
                                                  .choose =
                                                      [owner, shown, drawn](const KeyModifiers::RawValue& raw) {
                                                          // The control is disabled while the feature is off,
                                                          // so choosing keys is not a way to switch it on: the
                                                          // drawn on-or-off value goes back as it was.
                                                          shown->setAnywhere(drawn.isOn, KeyModifiers(raw));
                                                      }})
                                             .disabled(!drawn.isOn)};

    View snapping = MosaqSettingRow{
        .symbol = "rectangle.dashed",
        .title = "Snap areas work too",
        .subtitle = "Move a window to an edge or a corner this way, and it snaps there as it does from its title bar"};
    View warning = showsWarning(drawn, state)
                       ? View(MosaqSettingRow{.symbol = "exclamationmark.circle",
                                              .title = "Not listening yet",
                                              .subtitle = "It needs Accessibility, as snapping does"})
                             .transition(Transition::opacity())
                       : EmptyView();

    // The picture takes its aspect from the displays in the observed state, so it is worked out
    // again with each drawing.
    return View(MosaqInspectorPage{.title = "Move from anywhere",
                                   .subtitle = subtitle(drawn),
                                   .content = {pageScene(picture(drawn, firstDisplayAspect(state.displays))), head,
                                               keys, snapping, warning, MosaqNote{note}}})
        .environment(settingTint, std::optional<Color>(topicTint(topic)))
        .animation(PellucorMotion::standard(), drawn);
}

}  // namespace pellucor
