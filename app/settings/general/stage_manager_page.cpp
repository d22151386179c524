/*
 * Reports whether Stage Manager is on and explains what that means for snapped windows. The page
 * has no switch, since it only reads the flag from the controller's state. While the flag is set,
 * the body adds a picture whose window is placed by besideStripPlace with the layout's own screen
 * type.
 */
#include "app/settings/general/stage_manager_page.h"

#include "app/components/mosaq_setting_row.h"
#include "app/components/screen_scene.h"
#include "app/settings/mosaq_page_frames.h"
#include "app/settings/mosaq_settings_topics.h"
#include "app/settings/pages/page_support.h"
#include "kit/ui/house.h"
#include "layout/snap_screen.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

Rect StageManagerPage::besideStripPlace() {
    constexpr double width = 1600;
    const Rect frame(0, 0, width, 1000);
    // Asks the layout code for the usable frame instead of subtracting the strip here, so the
    // picture follows the same rule as that type.
    const SnapScreen screen{"stage",      frame,       frame, StageStrip{StageStrip::Side::left, 0.12},
                            std::nullopt, std::nullopt};
    const Rect usable = screen.usableFrame();
    // Dividing by the screen's width gives unit coordinates. A usable frame starting at 192 and
    // 1408 wide would give x = 0.12 and width = 704 / 1600 = 0.44.
    return Rect(usable.minX() / width, 0, usable.width() * 0.5 / width, 1);
}

View StageManagerPage::body() const {
    const bool on = observe(controller->state()).stageManagerOn;
    // The aspect of 1.6 matches the 1600 by 1000 screen used in besideStripPlace; change both
    // together or the window will be drawn out of proportion.
    View picture =
        on ? pageScene(ScreenScene{
                 {besideStripPlace()}, 1.6, "Left half, beside the strip", std::nullopt, std::nullopt, 10, 14})
           : EmptyView();
    return View(MosaqInspectorPage{
                    .title = "Stage Manager",
                    .subtitle = on ? "On" : "Off",
                    .content =
                        {MosaqPageHead{
                             .symbol = "rectangle.3.offgrid",
                             .color = topicTint(MosaqGeneralTopic::stageManager),
                             .title = on ? "Works with Stage Manager" : "Stage Manager is off",
                             .detail =
                                 on ? "Snapped windows leave room for its strip of recent apps. Nothing to turn off."
                                    : "If you turn it on, snapped windows leave room for its strip of recent apps."},
                         picture, MosaqNote{"Pellucor Mosaq never changes this setting"}}})
        .animation(PellucorMotion::standard(), on);
}

}  // namespace pellucor
