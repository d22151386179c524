/*
 * Shows and changes whether the application opens at login. The system's login item status is the
 * truth, and the page keeps a cached copy in its view state. The switch runs turn, which makes the
 * request, publishes the controller's state and reads the status back into the cache. The body
 * draws the switch and the approval row from that copy.
 */
#include "app/settings/general/startup_page.h"

#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"
#include "kit/ui/house.h"

namespace pellucor {

using namespace platform::ui;
using platform::LoginItemStatus;

// Waiting for approval counts as on because the user has already asked for it. Otherwise the
// switch would fall back to off right after being turned on, while the approval row was showing.
bool StartupPage::isOn(LoginItemStatus status) {
    return status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
}

LoginItemStatus StartupPage::turn(MosaqController& controller, bool opens) {
    MosaqPreferences& preferences = controller.preferences();
    // Written before the request and whatever its outcome, also when the user turns the item off.
    preferences.defaults().set(MosaqPreferences::Keys::loginItemSetUp, platform::PropertyValue(true));
    // The status read below shows whether it took.
    (void)preferences.setOpensAtLogin(opens);
    controller.state().set(controller.currentState());
    // Returns what the system reports, not what was asked for. Turning it on can yield
    // requiresApproval, which keeps the switch on and adds the approval row; if the item stays
    // unregistered, the switch shows off.
    return readLoginStatus();
}

View StartupPage::body() const {
    observe(controller->state());
    const LoginItemStatus shown = status.value();

    std::shared_ptr<MosaqController> owner = controller;
    // The setter stores the result of turn in the page's state, and that is what moves the switch.
    // It owns a share of the controller and a binding to the state, so it does not depend on this
    // page value.
    Binding<bool> opens([shown] { return isOn(shown); },
                        [owner, cached = status.binding()](bool value) { cached.set(turn(*owner, value)); });
    // This row offers the way to System Settings, because the approval can't be given from here.
    // In every other status an empty view stands in for it.
    View approval =
        shown == LoginItemStatus::requiresApproval
            ? View(MosaqSettingRow{
                       .symbol = "exclamationmark.circle",
                       .title = "Waiting for your approval",
                       .subtitle = "Allow Pellucor Mosaq in Login Items in System Settings",
                       .control = Button("Open Login Items\u2026",
                                         [] { platform::LoginItemService::mainApp().openSystemSettingsLoginItems(); })
                                      .buttonStyle(mosaqPillStyle())})
                  .transition(Transition::opacity())
            : EmptyView();
    View page =
        MosaqInspectorPage{.title = "Open at login",
                           .subtitle = "So your shortcuts work whenever you start your Mac",
                           .content = {MosaqPageHead{.symbol = "power",
                                                     .color = topicTint(MosaqGeneralTopic::startup),
                                                     .title = "Open at login",
                                                     .detail = "Pellucor Mosaq opens when you log in, in the menu bar.",
                                                     .control = MosaqSwitch{.title = "Open at login", .isOn = opens}},
                                       approval}};
    return followingLoginStatus(page, status, *controller).animation(PellucorMotion::standard(), shown);
}

}  // namespace pellucor
