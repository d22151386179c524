/*
 * Exercises the welcome window's controller on a simulated desktop: where it places the window,
 * how it follows page sizes, and how it takes the front and gives it back. The fixture builds two
 * displays and two other applications, then hands the controller callbacks that read fixture
 * fields, so a test alters the surroundings by setting a field. Page sizes are reported by hand
 * and time passes when a test advances the loop, which lets a fade or a move be checked partway.
 * The desktop and the application object are shared, so setup and teardown both restore what the
 * tests change.
 */
#include "app/lifecycle/mosaq_welcome_window_controller.h"

#include <gtest/gtest.h>

#include "app/core/previous_application.h"
#include "app/lifecycle/mosaq_welcome_window.h"
#include "kit/lifecycle/house_welcome_placement.h"
#include "lifecycle_launch.h"
#include "platform/desktop/application.h"
#include "platform/desktop/window_list.h"

namespace pellucor {
namespace {

using platform::ActivationPolicy;
using platform::Application;

class MosaqWelcomeWindowControllerTest : public LifecycleLaunch {
  protected:
    // The base fixture comes first and the desktop is reset next, because displays and
    // applications added before the reset would not be on the new desktop. Policy and main menu
    // start as accessory and none, the state that closing the window is later expected to restore.
    void SetUp() override {
        LifecycleLaunch::SetUp();
        platform::WindowList::reset();
        world = &platform::Desktop::reset();
        world->setTrusted(true);
        // The menu-bar screen first, a larger one beside it.
        world->connectDisplay(platform::DisplayConfig(1, "Built-in", {0, 0, 1440, 900}, {0, 0, 1440, 875}, true));
        world->connectDisplay(platform::DisplayConfig(2, "Side", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}));
        Application::shared().setActivationPolicy(ActivationPolicy::accessory);
        Application::shared().setMainMenu(nullptr);
        notes = world->launchApplication(std::string("com.example.notes"), std::string("Notes"));
        // Runs under the bundle identifier PreviousApplication gives for the file viewer, so there
        // is something to bring forward once Notes has quit.
        finder = world->launchApplication(std::string(PreviousApplication::fileViewerBundleID), std::string("Finder"));
        world->activate(notes->processIdentifier());
        launch();
        // The callbacks capture the fixture and read its fields at the time of the call, so
        // settingsUp can be flipped after the controller is made. They must not be called once the
        // fixture is gone.
        MosaqWelcomeWindowController::Surroundings surroundings;
        surroundings.closePanel = [this] { ++panelCloses; };
        surroundings.settingsWindowIsUp = [this] { return settingsUp; };
        surroundings.mainMenu = [this] { return menu; };
        controller = MosaqWelcomeWindowController::make(surroundings);
    }
    void TearDown() override {
        // Reset comes before the policy and menu are restored and before the base teardown, while
        // everything the callbacks read still exists.
        controller->reset();
        Application::shared().setActivationPolicy(ActivationPolicy::accessory);
        Application::shared().setMainMenu(nullptr);
        LifecycleLaunch::TearDown();
    }
    // Dereferences the window, so it needs a shown one; after closeAndFade there is none.
    Rect frame() const { return controller->window()->frame(); }
    // Shows the window and gives it its first page size.
    void showMeasured(Size size = {432, 560}) {
        // The size is acted on when the loop next turns, so advancing by 0 places the window
        // without letting any time pass.
        controller->show();
        controller->contentSizeChanged(size.width, size.height);
        loop.advance(0);
    }
    void closeAndFade() {
        // Goes 0.01 past the fade so that the work at its end, dropping the window and handing
        // back activation, has run on return.
        controller->close();
        loop.advance(MosaqWelcomeWindowController::fadeOutDuration + 0.01);
    }

    std::shared_ptr<MosaqWelcomeWindowController> controller;
    std::shared_ptr<platform::Menu> menu = std::make_shared<platform::Menu>("Main");
    platform::RunningApplicationPtr notes, finder;
    int panelCloses = 0;
    bool settingsUp = false;
};

TEST_F(MosaqWelcomeWindowControllerTest, OpensCentredOnTheMenuBarScreenAfterTheFirstSizeThenGrowsFromItsTop) {
    controller->show();
    ASSERT_TRUE(controller->window());
    EXPECT_EQ(controller->window()->_cornerRadius(), 22);
    EXPECT_EQ(controller->window()->title(), "Welcome to Pellucor Mosaq");
    EXPECT_EQ(panelCloses, 1);
    // It fades in from the next turn on.
    EXPECT_EQ(controller->window()->alphaValue(), 0);
    // A size with a side of 1 or less is ignored whole: neither 1 by 400 nor 400 by 0.5 is stored,
    // even though the other side is usable.
    for (Size nothing : {Size{1, 400}, Size{400, 0.5}})
        controller->contentSizeChanged(nothing.width, nothing.height);
    EXPECT_EQ(controller->contentSize(), (Size{0, 0}));
    controller->contentSizeChanged(432, 560);
    loop.advance(0);
    // The first placement is a jump.
    EXPECT_EQ(frame(), Rect(504, 192.5, 432, 560));
    // Counted after the first placement, so that the later check sees just the moves caused by the
    // taller page.
    const int moves = controller->mover()->moveCount();
    loop.advance(MosaqWelcomeWindowController::fadeInDuration);
    EXPECT_EQ(controller->window()->alphaValue(), 1);

    // A taller page: animated, the top edge and centre stay.
    controller->contentSizeChanged(432, 640);
    // Reporting the same size twice must still give a single move, as the count below shows.
    controller->contentSizeChanged(432, 640);
    loop.advance(0);
    EXPECT_EQ(controller->mover()->moveCount(), moves + 1);
    EXPECT_TRUE(controller->mover()->isMoving());
    loop.advance(1);
    // The top edge was 192.5 + 560 = 752.5, and 752.5 - 640 = 112.5 puts the taller window under
    // the same edge. The width is unchanged, so x stays at 504.
    EXPECT_EQ(frame(), Rect(504, 112.5, 432, 640));
}

TEST_F(MosaqWelcomeWindowControllerTest, ASizeBeforeTheWindowPlacesItWhenMadeAndNoScreenGivesTheBareSize) {
    // No window exists yet, so the controller has to remember this size and use it when show makes
    // one. The expected frame is centred in the visible height of 875, not the full 900.
    controller->contentSizeChanged(500, 600);
    loop.advance(0);
    controller->show();
    EXPECT_EQ(frame(), HouseWelcomePlacement::centredFrame({500, 600}, Rect(0, 0, 1440, 875)));
    controller->reset();
    // The new desktop has no displays, so there is no screen to centre on and the frame is the
    // page size at the origin.
    world = &platform::Desktop::reset();
    showMeasured({300, 400});
    EXPECT_EQ(frame().size, (Size{300, 400}));
    EXPECT_EQ(frame().origin, (Point{0, 0}));
}

TEST_F(MosaqWelcomeWindowControllerTest, OnTryItThePageSizeKeepsWhereTheShortcutSentIt) {
    MosaqWelcome::shared().begin();
    // The model is shared and starts over with begin, then is stepped forward until it reaches the
    // page under test; the loop ends only there.
    while (MosaqWelcome::shared().step() != MosaqWelcomeStep::tryIt)
        MosaqWelcome::shared().next();
    showMeasured();
    // Stands for a frame a shortcut chose: its centre is x = 1000 + 216 = 1216 and its top is 300
    // + 560 = 860. The 460 by 500 page keeps both, which gives x = 986 and y = 360.
    controller->sentTo = Rect(1000, 300, 432, 560);
    controller->contentSizeChanged(460, 500);
    loop.advance(1);
    EXPECT_EQ(frame(), Rect(1216 - 230, 860 - 500, 460, 500));
    // Elsewhere the mark is dropped and the screen's rule holds again.
    MosaqWelcome::shared().back();
    controller->contentSizeChanged(460, 520);
    loop.advance(1);
    EXPECT_FALSE(controller->sentTo);
}

TEST_F(MosaqWelcomeWindowControllerTest, RegularWhileShownThenAccessoryWithActivationBack) {
    struct Case {
        const char* what;
        bool notesQuits;
        // Points at the fixture's member rather than holding a copy, so a relaunch that replaces
        // notes is still what the comparison sees.
        platform::RunningApplicationPtr* expectedFront;
    };
    for (Case c : {Case{"back to the application in front before", false, &notes},
                   Case{"the file viewer when it quit", true, &finder}}) {
        SCOPED_TRACE(c.what);
        // Brings Notes back if an earlier case made it quit, so the cases do not depend on their
        // order.
        if (!notes || notes->isTerminated())
            notes = world->launchApplication(std::string("com.example.notes"), std::string("Notes"));
        world->activate(notes->processIdentifier());
        showMeasured();
        EXPECT_EQ(controller->lastOtherApp(), notes);
        EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
        EXPECT_EQ(Application::shared().mainMenu(), menu);
        EXPECT_TRUE(Application::shared().isActive());
        // Quits after the controller has recorded it as the last other application, so the
        // hand-back meets a terminated one and has to fall back to the file viewer.
        if (c.notesQuits) world->terminate(notes->processIdentifier());
        closeAndFade();
        EXPECT_FALSE(controller->window());
        EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
        EXPECT_FALSE(Application::shared().mainMenu());
        EXPECT_EQ(world->frontmost(), *c.expectedFront);
    }
}

TEST_F(MosaqWelcomeWindowControllerTest, TheSettingsWindowKeepsTheApplicationRegular) {
    showMeasured();
    // Set while the window is up and read on closing: with settings still open, the policy stays
    // regular and the menu stays in place.
    settingsUp = true;
    closeAndFade();
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(Application::shared().mainMenu(), menu);
}

TEST_F(MosaqWelcomeWindowControllerTest, AShowDuringTheFadeMakesANewWindowAndTheOldHandBackDoesNothing) {
    showMeasured();
    // Kept for comparing addresses only; it is not dereferenced after the close.
    HouseWelcomeWindow* old = controller->window();
    controller->close();
    loop.advance(0.1);
    controller->show();
    ASSERT_TRUE(controller->window());
    EXPECT_NE(controller->window(), old);
    // By now 0.3 has passed since the close. The end of the old window's fade must neither hide
    // the new window nor return the application to accessory.
    loop.advance(0.2);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
}

TEST_F(MosaqWelcomeWindowControllerTest, ItsMinimiseButtonMiniaturisesAndAShowBringsItBack) {
    showMeasured();
    HouseWelcomeWindow* window = controller->window();
    const Rect f = frame();
    // A press and a release at the same point make one click, 40 in from the left edge and 14
    // below the top. With the frame at (504, 192.5) and 432 by 560, that is (544, 738.5).
    for (auto type : {platform::DesktopEvent::Type::leftMouseDown, platform::DesktopEvent::Type::leftMouseUp}) {
        platform::DesktopEvent event;
        event.type = type;
        event.location = {f.minX() + 40, f.maxY() - 14};
        platform::WindowList::current().post(event);
    }
    ASSERT_TRUE(window->isMiniaturized());
    EXPECT_FALSE(window->isVisible());
    // Unlike a show during the fade, this one must reuse the same window, restore it and make it
    // key.
    controller->show();
    EXPECT_EQ(controller->window(), window);
    EXPECT_FALSE(window->isMiniaturized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
}

}  // namespace
}  // namespace pellucor
