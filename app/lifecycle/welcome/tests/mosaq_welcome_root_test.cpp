/*
 * Drives the whole welcome through its root view, using the shared model and window controller
 * together. Tests start the flow with begin(), move on with Return, a click or next(), and advance
 * the fixture's loop so transitions can run. They then compare the hosted page with what the model
 * and the controller report. The last test leaves the views aside and checks the screen aspect
 * against different sets of displays.
 */
#include "app/lifecycle/welcome/mosaq_welcome_root.h"

#include <gtest/gtest.h>

#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "welcome_views_fixture.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using Step = MosaqWelcomeStep;

class MosaqWelcomeRootTest : public WelcomeViews {};

// Walks the five steps in order with one host, so each round depends on the Return press that
// ended the round before.
TEST_F(MosaqWelcomeRootTest, EachStepHasItsPageSizeBackButtonAndReturnGoesOn) {
    struct Case {
        Step step;
        double width, minHeight;
        bool back;
        const char* button;
    };
    // Without trust the access page is expected to offer "Later", as the table says.
    world->setTrusted(false);
    MosaqWelcome::shared().begin();
    ViewHost host(MosaqWelcomeRoot{}, Size{700, 800});
    for (Case c : {Case{Step::hello, 560, 540, false, "Continue"}, Case{Step::access, 560, 460, true, "Later"},
                   Case{Step::shortcuts, 580, 540, true, "Continue"}, Case{Step::macTiling, 560, 440, true, "Continue"},
                   Case{Step::tryIt, 540, 500, true, "Done"}}) {
        ASSERT_EQ(MosaqWelcome::shared().step(), c.step);
        // Lets the transition finish, so that the lookup below finds the current page and not one
        // on its way out.
        loop.advance(1);
        host.update();
        SCOPED_TRACE(std::string(c.step.markerName()));
        const Element* page = testing::component<WelcomePage>(*host.root());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->frame.width(), c.width);
        // The width is fixed, but the height is a minimum that taller content may exceed.
        EXPECT_GE(page->frame.height(), c.minHeight);
        EXPECT_EQ(host.findText("Back").exists(), c.back);
        EXPECT_TRUE(host.findText(c.button).exists());
        // The dots count every step and mark the current one.
        const auto* dots = testing::componentValue<MosaqWelcomeDots>(*host.root());
        ASSERT_TRUE(dots);
        EXPECT_EQ(dots->count, 5);
        // Raw values start at 1 and dot indexes at 0: the third step, shortcuts, has raw value 3
        // and index 2.
        EXPECT_EQ(dots->index, c.step.rawValue() - 1);
        // The window's controller hears the current page's size.
        EXPECT_EQ(MosaqWelcomeWindowController::shared().contentSize(), page->frame.size);
        // Stops before pressing Return on the last page, which would end the welcome and leave no
        // Back button to click.
        if (c.step == Step::tryIt) break;
        host.press(Key::returnKey);
        host.update();
    }
    host.findText("Back").click();
    EXPECT_EQ(MosaqWelcome::shared().step(), Step::macTiling);
    EXPECT_FALSE(MosaqWelcome::shared().forward());
    // Returns to the last step, where Return closes the welcome instead of moving on.
    MosaqWelcome::shared().next();
    host.press(Key::returnKey);
    EXPECT_FALSE(MosaqWelcome::shared().isShowing());
}

// Catches the flow in the middle of a transition, when two pages are in the tree at once. Had the
// outgoing page's size been the last one taken, the final comparison would fail.
TEST_F(MosaqWelcomeRootTest, OnlyTheIncomingPageReportsItsSize) {
    MosaqWelcome::shared().begin();
    ViewHost host(MosaqWelcomeRoot{}, Size{700, 800});
    host.update();
    loop.advance(1);
    host.update();
    MosaqWelcome::shared().next();
    // The outgoing hello page is still there, fading; every report is the Accessibility page's.
    host.update();
    // Short enough that the hello page is still leaving; the checks below insist on that before
    // they look at sizes.
    loop.advance(0.05);
    host.update();
    auto leaving = host.findAll([](const Element& e) { return e.text() && *e.text() == "Welcome to Pellucor Mosaq"; });
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_TRUE(leaving[0].element().removing);
    const Element* access = nullptr;
    for (const Element* page :
         testing::all(*host.root(), [](const Element& e) { return testing::isComponent<WelcomePage>(e); })) {
        if (!page->removing) access = page;
    }
    ASSERT_TRUE(access);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().contentSize(), access->frame.size);
}

TEST_F(MosaqWelcomeRootTest, AspectOfTheFirstDisplayWithinItsLimits) {
    struct Case {
        std::vector<Rect> frames;
        double aspect;
    };
    // No display or a height of 0 gives 1.6, the same as 1440 / 900. A ratio of 5000 / 1000 = 5 is
    // held to 3, and 300 / 1000 = 0.3 is raised to 0.5. The second display in the fourth case must
    // have no effect.
    for (const Case& c :
         {Case{{}, 1.6}, Case{{Rect(0, 0, 1600, 0)}, 1.6}, Case{{Rect(0, 0, 1440, 900)}, 1.6},
          Case{{Rect(0, 0, 5000, 1000), Rect(0, 0, 100, 100)}, 3}, Case{{Rect(0, 0, 300, 1000)}, 0.5}}) {
        changeState([&](MosaqState& state) {
            state.displays.clear();
            for (const Rect& frame : c.frames)
                state.displays.push_back(MosaqDisplay{.frame = frame});
        });
        EXPECT_DOUBLE_EQ(welcomeScreenAspect(), c.aspect);
    }
}

}  // namespace
}  // namespace pellucor
