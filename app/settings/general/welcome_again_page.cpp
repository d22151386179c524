/*
 * Shows a page with a single head whose button restarts the welcome. Both the welcome and its
 * window are the shared ones, so pressing the button again reuses them and makes no second window.
 */
#include "app/settings/general/welcome_again_page.h"

#include "app/components/mosaq_pill_style.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"

namespace pellucor {

using namespace platform::ui;

void WelcomeAgainPage::showWelcome() {
    // The flow is reset before the window is shown, so that the window comes up on the first step
    // and not on the one where it was left.
    MosaqWelcome::shared().begin();
    MosaqWelcomeWindowController::shared().show();
}

View WelcomeAgainPage::body() const {
    return MosaqInspectorPage{
        .title = "Welcome",
        .subtitle = "The short tour from your first launch",
        .content = {MosaqPageHead{
            .symbol = "hand.wave",
            .color = topicTint(MosaqGeneralTopic::welcome),
            .title = "Show the welcome again",
            .detail = "Accessibility, your shortcuts, macOS’s own tiling, and a first try, one step at a time.",
            .control =
                Button("Show Welcome", [] { showWelcome(); }).buttonStyle(mosaqPillStyle({.prominent = true}))}}};
}

}  // namespace pellucor
