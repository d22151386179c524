/*
 * Shows the product's main switch, a picture of three snapped windows and a quit button. The body
 * takes the enabled flag, the status text and the first display's shape from one observed state,
 * so they belong to the same moment. The switch sends its new value through setEnabled to the
 * controller's preferences, and the page changes when a new state is published.
 */
#include "app/settings/general/mosaq_power_page.h"

#include "app/components/action_pictogram.h"
#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/pages/page_support.h"
#include "kit/ui/house.h"
#include "platform/desktop/application.h"

namespace pellucor {

using namespace platform::ui;

// The picture does not depend on the switch. The aspect is handed to pictogramRect for each
// action, so the rectangles suit the display being drawn; the left half comes first and is also
// the one the scene's label names.
std::vector<Rect> MosaqPowerPage::places(double aspect) {
    return {pictogramRect(WindowAction::leftHalf, aspect), pictogramRect(WindowAction::topRight, aspect),
            pictogramRect(WindowAction::bottomRight, aspect)};
}

// Static and given its controller, so the binding can call it without holding on to the page
// value.
void MosaqPowerPage::setEnabled(MosaqController& controller, bool enabled) {
    controller.preferences().setEnabled(enabled);
}

View MosaqPowerPage::body() const {
    const MosaqState& state = observe(controller->state());
    const bool enabled = state.isEnabled;
    const double aspect = firstDisplayAspect(state.displays);
    // The binding's setter may run after this page value is gone, so it takes its own share of the
    // controller.
    std::shared_ptr<MosaqController> owner = controller;
    // The getter gives the flag from the observed state rather than reading the preference. The
    // switch therefore shows what the controller last published, in step with the detail text and
    // the animation keyed on the same flag.
    Binding<bool> isOn([enabled] { return enabled; }, [owner](bool value) { setEnabled(*owner, value); });
    // Quitting asks for no confirmation: the button calls terminate directly.
    return View(
               MosaqInspectorPage{
                   .title = "Pellucor Mosaq",
                   .subtitle = state.statusText(),
                   .content = {MosaqPageHead{
                                   .symbol = "rectangle.split.2x2",
                                   .color = House::accent(),
                                   .title = "Shortcuts and snap areas",
                                   .detail =
                                       enabled
                                           ? "Press a shortcut or drag a window to an edge, and it goes to a half, a "
                                             "third, a corner or the whole screen."
                                           : "Off for now: shortcuts and drags leave your windows where they are.",
                                   .control = MosaqSwitch{.title = "Shortcuts and snap areas", .isOn = isOn}},
                               pageScene(ScreenScene{places(aspect), aspect,
                                                     std::string(WindowAction(WindowAction::leftHalf).title()),
                                                     std::nullopt, std::nullopt, 10, 14}),
                               MosaqSettingRow{
                                   .symbol = "xmark.circle",
                                   .title = "Quit Pellucor Mosaq",
                                   .subtitle =
                                       "Your windows stay where they are; shortcuts and snap areas stop until you open "
                                       "it again",
                                   .control = Button("Quit", [] { platform::Application::shared().terminate(); })
                                                  .buttonStyle(mosaqPillStyle())}},
                   .router = router})
        .animation(PellucorMotion::standard(), enabled);
}

}  // namespace pellucor
