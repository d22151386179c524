/*
 * Shows the real welcome window and checks that its frame keeps to the page's content size, both
 * while the flow walks through its steps and after the shortcuts pressed on the last page have
 * sent the window elsewhere. Time on the loop has to pass after a change before the frame is
 * measured.
 */
#include <gtest/gtest.h>

#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "app/lifecycle/welcome/mosaq_welcome_surroundings.h"
#include "welcome_views_fixture.h"

namespace pellucor {
namespace {

using Step = MosaqWelcomeStep;

class WelcomeWindowTest : public WelcomeViews {
  protected:
    void SetUp() override {
        WelcomeViews::SetUp();
        world->launchApplication(std::string("app.ostermere.mosaq"), std::string("Pellucor Mosaq"),
                                 platform::ActivationPolicy::accessory, ::getpid());
        world->activate(::getpid());
        MosaqWelcomeWindowController::shared().setSurroundings(mosaqWelcomeSurroundings());
    }
    // The controller is reset while its surroundings are still in place; they are emptied next,
    // and the base class takes down the launched application last.
    void TearDown() override {
        MosaqWelcomeWindowController::shared().reset();
        MosaqWelcomeWindowController::shared().setSurroundings({});
        WelcomeViews::TearDown();
    }
    // The window's frame is the page's size, to the pixel.
    static void expectFitsThePage() {
        auto& controller = MosaqWelcomeWindowController::shared();
        EXPECT_NEAR(controller.window()->frame().width(), controller.contentSize().width, 1);
        EXPECT_NEAR(controller.window()->frame().height(), controller.contentSize().height, 1);
    }
};

TEST_F(WelcomeWindowTest, TheWindowFollowsEachPageAndTheTryItShortcutsMoveIt) {
    MosaqWelcome::shared().begin();
    auto& controller = MosaqWelcomeWindowController::shared();
    controller.show();
    loop.advance(1);
    ASSERT_TRUE(controller.window());
    expectFitsThePage();
    while (MosaqWelcome::shared().step() != Step::tryIt) {
        MosaqWelcome::shared().next();
        loop.advance(1);
        expectFitsThePage();
    }
    // Neighbouring actions name different places, so the window has somewhere new to go in each
    // round.
    for (WindowAction action : {WindowAction::rightHalf, WindowAction::leftHalf, WindowAction::maximize}) {
        ASSERT_TRUE(engine->shortcutFilter()(ShortcutTarget::action(action)));
        loop.advance(0.05);
        loop.advance(1);
        ASSERT_TRUE(controller.sentTo);
        expectFitsThePage();
    }
}

}  // namespace
}  // namespace pellucor
