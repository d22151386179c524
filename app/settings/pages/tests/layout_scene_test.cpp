// The scene a saved layout's page hands to the screen drawing.

#include "app/settings/pages/layout_scene.h"

#include <gtest/gtest.h>

#include "app/components/screen_scene.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

// Hosts a scene built from a hand-made layout, one window on a portrait display, then reads the
// ScreenScene value back out of the view tree. The checks are on that value, so nothing is
// rendered here.
TEST(LayoutScene, ThePlacesOnTheSavedDisplayLabelledWithTheName) {
    platform::VirtualMainLoop loop;
    SavedLayout layout;
    layout.id = "L";
    layout.name = "Writing";
    layout.display = LayoutDisplay{"D", "Studio", Rect(0, 0, 1080, 1920), Rect(0, 0, 1080, 1920)};
    layout.windows.push_back({"com.example.a", "A", std::nullopt, Rect(0, 960, 1080, 960), 0});
    platform::ui::ViewHost host(LayoutScene{layout});
    host.update();
    const ScreenScene* scene = testing::componentValue<ScreenScene>(*host.root());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->places, (std::vector<Rect>{layout.unitRect(layout.windows[0])}));
    // The saved display's own proportion, 1080 / 1920 = 0.5625, so a portrait screen stays
    // portrait.
    EXPECT_DOUBLE_EQ(scene->aspect, 0.5625);
    EXPECT_EQ(scene->label, "Writing");
    EXPECT_EQ(scene->area, std::nullopt);
    EXPECT_EQ(scene->cornerRadius, 14);
}

}  // namespace
}  // namespace pellucor
