// The Welcome again page: its texts, and its button starting the welcome
// over at its first step in one window, the finished mark left alone.

#include "app/settings/general/welcome_again_page.h"

#include <gtest/gtest.h>

#include "app/lifecycle/tests/lifecycle_launch.h"
#include "platform/ui/view_host.h"

namespace pellucor {
namespace {

using namespace platform::ui;

// Drives the page through a hosted view and reads the results from the shared welcome and its
// shared window controller, the same objects the button acts on. The case presses the button
// twice, first with the welcome closed and then with it already moved on.
class WelcomeAgainPageTest : public LifecycleLaunch {};

TEST_F(WelcomeAgainPageTest, ShowWelcomeStartsOverAtTheFirstStepInOneWindow) {
    MosaqPreferences::shared().markWelcomeFinished();
    launch();
    loop.drain();
    auto& welcome = MosaqWelcome::shared();
    auto& window = MosaqWelcomeWindowController::shared();
    ASSERT_FALSE(welcome.isShowing());
    // The controller is shared and keeps counting, so the checks below compare with this value and
    // not with 1 and 2.
    const int shownBefore = window.timesShown();

    ViewHost host(WelcomeAgainPage{}, Size{620, 400});
    host.update();
    for (const char* shown : {"Welcome", "The short tour from your first launch", "Show the welcome again",
                              "Accessibility, your shortcuts, macOS’s own tiling, and a first try, one step at a "
                              "time."})
        EXPECT_TRUE(host.findText(shown)) << shown;

    host.findText("Show Welcome").click();
    EXPECT_TRUE(welcome.isShowing());
    EXPECT_EQ(welcome.step(), MosaqWelcome::visibleSteps().front());
    EXPECT_EQ(window.timesShown(), shownBefore + 1);
    ASSERT_TRUE(window.window());

    // Leaves the first step, so that the second press has something to reset; otherwise the step
    // check would pass even if the button left a running welcome as it was.
    welcome.next();
    host.findText("Show Welcome").click();
    EXPECT_EQ(welcome.step(), MosaqWelcome::visibleSteps().front());
    EXPECT_EQ(window.timesShown(), shownBefore + 2);
    EXPECT_TRUE(MosaqPreferences::shared().welcomeFinished());
}

}  // namespace
}  // namespace pellucor
