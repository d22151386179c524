/*
 * Shows one switch for the status item and a text that changes with it. The icon's visibility
 * lives in user defaults rather than in the controller's state, so the body reads it afresh each
 * time and subscribes to the defaults' change notification. Flipping the switch writes the
 * default, and the resulting notification evaluates the body again with the new value.
 */
#include "app/settings/general/menu_bar_icon_page.h"

#include "app/components/mosaq_setting_row.h"
#include "app/settings/general/notification_source.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"
#include "kit/menubar/menu_bar_icon.h"
#include "kit/ui/house.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor {

using namespace platform::ui;

View MenuBarIconPage::body() const {
    // The returned state is not used; the call is made for its subscription.
    observe(controller->state());
    // Listens for a change to any default, not just this one, so the page also follows a change
    // made elsewhere in the application.
    observe(NotificationSource{&platform::NotificationCenter::defaultCenter(),
                               std::string(platform::UserDefaults::didChangeNotification)});
    const bool shown = MenuBarIcon::showsIcon();
    // The getter returns the value read for this evaluation, so switch, detail text and animation
    // agree. The switch moves once the write has led to a new evaluation.
    Binding<bool> shows([shown] { return shown; }, [](bool value) { MenuBarIcon::setShowsIcon(value); });
    return View(MosaqInspectorPage{
                    .title = "Menu bar icon",
                    .subtitle = "Every action, a click away",
                    .content =
                        {MosaqPageHead{
                             .symbol = "menubar.rectangle",
                             .color = topicTint(MosaqGeneralTopic::menuBar),
                             .title = "Show in menu bar",
                             .detail =
                                 shown ? "Click it for every action with its shortcut, and to ignore the app in front."
                                       : "Hidden. Open Pellucor Mosaq again from Finder or Spotlight to come back "
                                         "here.",
                             .control = MosaqSwitch{.title = "Show in menu bar", .isOn = shows}},
                         MosaqNote{
                             "If the icon is hidden, behind the notch or by the menu bar\u2019s own settings, open "
                             "Pellucor Mosaq again from Finder or Spotlight to come back here"}}})
        .animation(PellucorMotion::quick(), shown);
}

}  // namespace pellucor
