// Pictures of the kit's welcome pieces and the System Settings guide drawn by
// the renderer, held against references with a tolerance.
// PELLUCOR_WRITE_REFERENCES=1 writes them afresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/lifecycle/house_welcome_pieces.h"
#include "kit/lifecycle/house_welcome_stage.h"
#include "kit/lifecycle/system_settings_guide.h"
#include "kit/ui/tests/reference_picture_support.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using platform::VirtualMainLoop;
using testing::dusk;

// Takes the folder from the path of this source file, so the references are found from here and
// not from the working directory of the test run.
void expectMatchesReference(const View& view, Size size, const std::string& name) {
    testing::expectMatchesReference(std::filesystem::path(__FILE__).parent_path(), view, size, name);
}

TEST(WelcomeReferencePictures, StepOnTheKitStage) {
    // Declared first so that it is destroyed last, after the views and the stage built below.
    VirtualMainLoop loop;
    // The two choice cards differ in their flag, so one picture covers both looks. The Spacer
    // takes up the height left over, and the bottom padding is 0 because the footer follows
    // directly underneath.
    View step =
        VStack(HorizontalAlignment::leading, 12,
               {
                   HouseStepTitle{"Take over macOS tiling?"},
                   welcomeBody(Text("Pellucor Mosaq can switch off the edge tiling of macOS so the two never fight "
                                    "over a window.")),
                   HouseFeatureRow(House::accent(), "Snap with shortcuts", "Halves, thirds and quarters",
                                   "rectangle.split.2x1"),
                   HouseChoiceCard{"rectangle.split.2x1", "Use Pellucor Mosaq", "Turn macOS tiling off.", true, [] {}},
                   HouseChoiceCard{"macwindow", "Keep macOS tiling", "Both stay on.", false, [] {}},
                   Spacer(),
               })
            .padding(EdgeInsets{.top = 36, .leading = 24, .bottom = 0, .trailing = 24});
    // Zero spacing puts the footer right against the step. Its buttons show both variants of the
    // welcome style.
    View content = VStack(
        HorizontalAlignment::leading, 0,
        {
            step,
            HouseStepFooter{
                5, 2,
                HStack(VerticalAlignment::center, 8,
                       {
                           Button("Back", [] {}).buttonStyle(HouseWelcomeButtonStyle::withDefaultWidth(false)),
                           Button("Continue", [] {}).buttonStyle(HouseWelcomeButtonStyle::withDefaultWidth(true)),
                       })},
        });
    auto stage = std::make_shared<HouseWelcomeStage>(content, HouseWelcomeCard{26}, std::nullopt, std::nullopt,
                                                     Size{96, 44}, 26);
    // The canvas exceeds the stage by 500 - 432 = 68 pt across and 540 - 480 = 60 pt down, which
    // leaves room for the shadow to be drawn and compared too.
    expectMatchesReference(
        ZStack({dusk(), stage->view().frame(432, 480).shadow(Color::black().opacity(0.3), 16, 0, 8)}), {500, 540},
        "welcome_step");
}

// Draws both states in one picture, using two guides because a single guide is either waiting or
// granted.
TEST(WelcomeReferencePictures, SettingsGuideBeforeAndAfterTheGrant) {
    VirtualMainLoop loop;
    platform::Desktop::reset();
    auto waiting = SystemSettingsGuide::make();
    waiting->show("Pellucor Mosaq", "Turn on Pellucor Mosaq",
                  "Switch it on in the list above. Not there? Drag this icon in.", "Pellucor Mosaq is on");
    auto granted = SystemSettingsGuide::make();
    granted->show("Pellucor Mosaq", "Turn on Pellucor Mosaq", "Switch it on.", "Pellucor Mosaq is on");
    // Must come after show, which puts a guide back to ungranted.
    granted->markGranted();
    // The views are created after markGranted, so the second one starts out granted instead of
    // changing over. Each gets the 468 by 112 size of the real panel; stacked they take 224 of the
    // 240 pt of height.
    View both = VStack(HorizontalAlignment::center, 0,
                       {
                           View(SystemSettingsGuideView{waiting}).frame(468, 112),
                           View(SystemSettingsGuideView{granted}).frame(468, 112),
                       });
    expectMatchesReference(ZStack({dusk(), both}), {500, 240}, "settings_guide");
    // The desktop is shared state, so it is put back for later tests.
    platform::Desktop::reset();
}

}  // namespace
}  // namespace pellucor
