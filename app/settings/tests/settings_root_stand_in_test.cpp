#include "app/settings/settings_root_stand_in.h"

#include <gtest/gtest.h>

#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/view_host.h"

namespace pellucor {
namespace {

class RootStandInTest : public ::testing::Test {
  protected:
    void update() {
        loop.drain();
        host.update();
    }
    platform::VirtualMainLoop loop;
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::make();
    platform::ui::ViewHost host{platform::ui::View(SettingsRootStandIn{router}), Size{820, 700}};
};

TEST_F(RootStandInTest, SidebarFollowsTheSearchAndShowsOddTextAsTyped) {
    update();
    EXPECT_TRUE(host.findText("Snap Areas"));
    router->setSearch("corner");
    update();
    EXPECT_TRUE(host.findText("Shortcuts"));
    EXPECT_FALSE(host.findText("About"));

    // Format marks, tags, placeholders and outer spaces must come through unchanged, so the text
    // may not be used as a format string or trimmed for display.
    router->setSearch(" %s <b>{0}</b> ");
    update();
    EXPECT_TRUE(host.findText("No page has \u201C %s <b>{0}</b> \u201D"));
}

TEST_F(RootStandInTest, ARowChoosesItsSectionAndTheDetailFollowsTheRouter) {
    router->setGeneralTopic(MosaqGeneralTopic::startup);
    update();
    EXPECT_TRUE(host.findText("General \u203A Open at login"));
    // The click closes the open startup page as well, since choosing another section leads to its
    // list.
    host.findText("Look").click();
    update();
    EXPECT_EQ(router->placeID(), "list/look");
    EXPECT_TRUE(host.findText("list/look"));
}

}  // namespace
}  // namespace pellucor
