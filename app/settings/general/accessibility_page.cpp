/*
 * Builds a settings page from two observed sources: the controller's state, for whether the
 * permission is held, and the relaunch object, for whether a restart is pending. The two flags
 * pick the wording, the control in the page head and whether the restart row shows. Nothing here
 * stores a result: the button only opens the system's settings, and the page changes when an
 * observed source does.
 */
#include "app/settings/general/accessibility_page.h"

#include "app/components/mosaq_pill_style.h"
#include "app/components/mosaq_setting_row.h"
#include "app/core/accessibility_access.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"
#include "kit/ui/house.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

// The system's green, light and dark.
Color systemGreen() { return Color::dynamic(Color::hex(0x34C759), Color::hex(0x30D158)); }

}  // namespace

View AccessibilityPage::body() const {
    const MosaqState& state = observe(controller->state());
    const bool pending = observe(relaunch->pendingPublisher());
    const bool granted = state.hasAccessibility;

    // The check mark is wrapped in View so that both branches of the conditional share a type, to
    // which the button converts.
    View control = granted ? View(Symbol("checkmark.circle.fill")
                                      .font(Font::system(22))
                                      .foregroundStyle(systemGreen())
                                      .accessibilityLabel("Allowed"))
                           : Button("Open System Settings\u2026", [] {
                                 AccessibilityAccess::openSettings();
                             }).buttonStyle(mosaqPillStyle({.prominent = true}));
    // With no restart pending, an EmptyView fills the slot, so the content list below needs no
    // second form. The page's last animation is keyed to pending, which is what the fade goes
    // with.
    View restarting =
        pending ? View(MosaqSettingRow{.symbol = "arrow.clockwise",
                                       .title = "Restarting once",
                                       .subtitle = "macOS finishes allowing Pellucor Mosaq when it starts again. "
                                                   "Settings opens here again."})
                      .transition(Transition::opacity())
                : EmptyView();
    // Pending is tested before granted. With both true the subtitle reads "Restarting once" while
    // the head already says "Pellucor Mosaq is allowed"; with granted alone it reads "Allowed".
    return View(
               MosaqInspectorPage{
                   .title = "Accessibility",
                   .subtitle = pending   ? "Restarting once"
                               : granted ? "Allowed"
                                         : "Not allowed yet",
                   .content =
                       {MosaqPageHead{
                            .symbol = "hand.raised.fill",
                            .color = topicTint(MosaqGeneralTopic::access),
                            .title = granted ? "Pellucor Mosaq is allowed" : "Allow Pellucor Mosaq",
                            .detail = "macOS asks before an app can move other apps\u2019 windows. Pellucor Mosaq uses "
                                      "it to move and size your windows, nothing more.",
                            .control = control},
                        restarting,
                        MosaqSettingRow{
                            .symbol = "lock.shield",
                            .title = "Nothing else",
                            .subtitle = "It reads where the window in front is and how big, and moves it when you ask. "
                                        "It never sees what\u2019s in your windows, and needs no screen recording."},
                        MosaqNote{
                            "In System Settings \u203A Privacy & Security \u203A Accessibility (Device Control and "
                            "Data Access on macOS 27), switch on Pellucor Mosaq"}}})
        .animation(PellucorMotion::standard(), granted)
        .animation(PellucorMotion::standard(), pending);
}

}  // namespace pellucor
