/*
 * Runs the settings window controller against a simulated desktop and checks the window's size and
 * look, and how activation passes between this application and others. Showing the window turns
 * the application regular, gives it a main menu and remembers which other application was in
 * front; closing undoes this and hands activation back. Part of that work is deferred, so tests
 * drain the loop or advance its clock before they look. The desktop logs activation requests in
 * order, and several tests compare that log.
 */
#include "app/settings/settings_window_controller.h"

#include <gtest/gtest.h>

#include "app/core/previous_application.h"
#include "app/settings/main_menu.h"
#include "kit/menubar/tests/menubar_test_world.h"
#include "platform/desktop/application.h"
#include "platform/desktop/menu.h"
#include "platform/desktop/workspace.h"

namespace pellucor {
namespace {

using platform::ActivationPolicy;
using platform::Application;
using platform::Desktop;

class SettingsWindowTest : public testing::MenuBarWorld {
  protected:
    void SetUp() override {
        MenuBarWorld::SetUp();
        // A saved frame takes precedence over the size rule, so one left by an earlier test would
        // change the sizes checked here.
        platform::UserDefaults::standard().remove(frameKey);
        // Starting as an accessory makes the switch to regular, and the way back, visible to the
        // tests.
        Application::shared().setActivationPolicy(ActivationPolicy::accessory);
        mail = world->launchApplication("com.example.mail", "Mail");
        finder = world->launchApplication(PreviousApplication::fileViewerBundleID, "Finder");
        // Mail has to be in front before show(), because that is the application the controller
        // remembers. Finder is running as the fallback for when Mail can't take over.
        world->activate(mail->processIdentifier());
        controller = makeController();
    }
    void TearDown() override {
        // The controller goes first, while the desktop it works with is still set up.
        controller.reset();
        MenuBarWorld::TearDown();
    }

    // The callbacks capture the fixture and read it when called, so a test can change welcomeUp
    // after the controller was made. The other two just count their calls.
    std::shared_ptr<SettingsWindowController> makeController() {
        SettingsWindowController::Surroundings surroundings;
        surroundings.closePanel = [this] { ++panelCloses; };
        surroundings.refreshState = [this] { ++refreshes; };
        surroundings.welcomeIsUp = [this] { return welcomeUp; };
        return SettingsWindowController::make(router, surroundings);
    }
    // The controller finishes a close in a later pass, so the drain has to run before a test
    // checks what is left.
    void close() {
        controller->window()->close();
        loop.drain();
    }
    pid_t self() const { return world->self()->processIdentifier(); }

    // AppKit's key for a saved frame is "NSWindow Frame " followed by the window's autosave name.
    static constexpr const char* frameKey = "NSWindow Frame Pellucor Mosaq Settings";
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::make();
    std::shared_ptr<SettingsWindowController> controller;
    platform::RunningApplicationPtr mail, finder;
    int panelCloses = 0, refreshes = 0;
    bool welcomeUp = false;
};

TEST_F(SettingsWindowTest, ContentSizeFollowsTheVisibleFrameAndIsCentred) {
    struct Case {
        std::optional<Rect> visible;
        Size content;
    };
    // On the large screen the full 820 by 700 fits. On 800 by 600 the content shrinks to 752 by
    // 560, which is 48 less in width and 40 less in height than the visible frame. With no screen
    // to measure, the full size is used.
    const std::vector<Case> cases{
        {Rect(0, 0, 1280, 760), Size(820, 700)},
        {Rect(0, 0, 800, 600), Size(752, 560)},
        {std::nullopt, Size(820, 700)},
    };
    for (const auto& [visible, content] : cases) {
        // Each case needs a desktop without the previous case's display. The frame is cleared too,
        // since the window shown before may have saved one.
        world = &Desktop::reset();
        platform::WindowList::reset();
        platform::UserDefaults::standard().remove(frameKey);
        if (visible) world->connectDisplay(platform::DisplayConfig(1, "Screen", *visible, *visible, true));
        auto fresh = makeController();
        fresh->show();
        ASSERT_TRUE(fresh->window());
        EXPECT_EQ(fresh->window()->contentRect().size, content);
        // Without a display there is no centre to compare with.
        if (visible) {
            EXPECT_EQ(fresh->window()->frame().center(), visible->center());
        }
        fresh->window()->close();
        loop.drain();
    }
}

TEST_F(SettingsWindowTest, ASavedFrameWinsAndAMalformedOneFallsBackToTheSizeRule) {
    // Read as x, y, width and height. The size differs from 820 by 700, so the check can tell a
    // restored frame from a computed one.
    platform::UserDefaults::standard().set(frameKey, std::string("40 30 900 640"));
    controller->show();
    EXPECT_EQ(controller->window()->frame(), Rect(40, 30, 900, 640));
    close();

    // Written only after the first window is closed, because a live window saves its frame under
    // this same key. The third field isn't a number, so the whole text is ignored.
    platform::UserDefaults::standard().set(frameKey, std::string("40 30 %n%n 640"));
    controller->show();
    EXPECT_EQ(controller->window()->contentRect().size, Size(820, 700));
    // Saved again under its name from then on.
    controller->window()->setFrame(Rect(5, 6, 800, 600));
    EXPECT_EQ(platform::UserDefaults::standard().string(frameKey), "5 6 800 600");
}

TEST_F(SettingsWindowTest, TheWindowHasTheSettingsLook) {
    controller->show();
    auto* window = controller->window();
    EXPECT_EQ(window->styleMask(), 0x800Fu);
    EXPECT_EQ(window->title(), "Pellucor Mosaq Settings");
    EXPECT_EQ(window->titleVisibility(), platform::render::TitleVisibility::hidden);
    EXPECT_TRUE(window->titlebarAppearsTransparent());
    EXPECT_FALSE(window->isStandardButtonEnabled(platform::render::StandardWindowButton::zoom));
    EXPECT_EQ(window->minSize(), Size(760, 520));
    EXPECT_EQ(window->collectionBehavior(), 514u);
    EXPECT_EQ(window->tabbingMode(), platform::render::WindowTabbingMode::disallowed);
    // The controller holds the window and still looks at it after a close, so the window must not
    // free itself.
    EXPECT_FALSE(window->isReleasedWhenClosed());
}

TEST_F(SettingsWindowTest, ShowingTurnsRegularWithTheMenuAndRemembersTheOtherApp) {
    router->setGeneralTopic(MosaqGeneralTopic::access);
    controller->show();
    auto& application = Application::shared();
    EXPECT_EQ(application.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(application.mainMenu(), mainMenu());
    EXPECT_TRUE(application.isActive());
    EXPECT_TRUE(controller->window()->isKeyWindow());
    // The application in front is noted before we activate ourselves; afterwards it would be us.
    EXPECT_EQ(controller->lastOtherApp(), mail);
    EXPECT_EQ(router->placeID(), "general/access");  // no section: where it was left
    EXPECT_EQ(panelCloses, 1);
    EXPECT_EQ(refreshes, 1);

    auto* window = controller->window();
    // Now we are the one in front, and that must not overwrite Mail as the application to return
    // to. The existing window is reused, and only the router moves.
    controller->show(MosaqSettingsSection::about);  // we are in front now
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(controller->lastOtherApp(), mail);
    EXPECT_EQ(router->placeID(), "list/about");
}

TEST_F(SettingsWindowTest, ClosingHandsActivationBack) {
    controller->show();
    close();
    EXPECT_FALSE(controller->window());
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
    EXPECT_FALSE(Application::shared().mainMenu());
    EXPECT_EQ(world->frontmost(), mail);
    const std::string pid = std::to_string(mail->processIdentifier());
    // show() activates us, then closing yields to Mail before Mail is activated from us. The order
    // matters, as the yield is what lets the other application take over.
    EXPECT_EQ(world->activations(),
              (std::vector<std::string>{"activate " + std::to_string(self()), "yield " + pid, "activateFrom " + pid}));
}

TEST_F(SettingsWindowTest, HandBackFallsBackToActivateThenToTheFileViewer) {
    // Mail turns down the first kind of request, so the controller tries a second one, logged as
    // "activateWith".
    world->setActivationAnswer(mail->processIdentifier(), Desktop::ActivationAnswer::refusesFromApplication);
    controller->show();
    close();
    EXPECT_EQ(world->activations().back(), "activateWith " + std::to_string(mail->processIdentifier()));
    EXPECT_EQ(world->frontmost(), mail);

    controller->show();
    // The remembered application has quit by the time of the close, so the file viewer is brought
    // forward in its place.
    world->terminate(mail->processIdentifier());
    close();
    EXPECT_EQ(world->frontmost(), finder);

    controller->show();
    world->terminate(finder->processIdentifier());
    // Counted after show(), whose own activation is in the log as well. With both candidates gone
    // nothing is added, yet the policy still returns to accessory.
    const auto before = world->activations().size();
    close();
    EXPECT_EQ(world->activations().size(), before);  // nobody to hand to
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
}

TEST_F(SettingsWindowTest, TheWelcomeKeepsTheApplicationRegular) {
    controller->show();
    // Set after show() on purpose: what counts is whether the welcome is up at the time of the
    // close. It still needs the regular policy and the menu, so both stay.
    welcomeUp = true;
    close();
    EXPECT_FALSE(controller->window());
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(Application::shared().mainMenu(), mainMenu());
}

TEST_F(SettingsWindowTest, ClosingWhileInactiveActivatesNobody) {
    controller->show();
    // Somebody else is already in front, so handing activation over would only disturb them. The
    // policy and the menu are still put back.
    world->activate(mail->processIdentifier());
    const auto before = world->activations().size();
    close();
    EXPECT_EQ(world->activations().size(), before);
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
    EXPECT_FALSE(Application::shared().mainMenu());
}

TEST_F(SettingsWindowTest, ACloseThatDidNotTakeKeepsTheWindow) {
    controller->show();
    // The handler is called without the window closing. The deferred step then finds the window
    // still there and must keep it, or a live window would lose its controller's support.
    controller->windowWillClose();
    loop.drain();
    EXPECT_TRUE(controller->window());
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
}

TEST_F(SettingsWindowTest, FailingActivationReopensTheBundleAtMostOncePerTwoSeconds) {
    world->setActivationAnswer(self(), Desktop::ActivationAnswer::refuses);
    controller->show();
    // Nothing is opened at once. The controller first waits to see whether the activation took,
    // and opens the bundle within 0.15 seconds if it didn't.
    EXPECT_TRUE(world->openedApplications().empty());
    loop.advance(0.15);
    ASSERT_EQ(world->openedApplications().size(), 1u);
    EXPECT_EQ(world->openedApplications()[0].url, platform::Bundle::mainBundleURL());
    EXPECT_TRUE(Application::shared().isActive());  // the open brought us forward

    world->activate(mail->processIdentifier());
    // The first open came by 0.15 seconds. The second show() follows at 1.15 and is watched until
    // 1.65, so it falls inside the two seconds and opens nothing. The third comes at 3.65, well
    // past them, and may open the bundle again.
    loop.advance(1);
    controller->show();
    loop.advance(0.5);
    EXPECT_EQ(world->openedApplications().size(), 1u);

    world->activate(mail->processIdentifier());
    loop.advance(2);
    controller->show();
    loop.advance(0.15);
    EXPECT_EQ(world->openedApplications().size(), 2u);
}

TEST_F(SettingsWindowTest, AFailedReopenActivatesDirectly) {
    world->setActivationAnswer(self(), Desktop::ActivationAnswer::refuses);
    world->failNextApplicationOpen("no such bundle");
    controller->show();
    loop.advance(0.15);
    // The open reports its failure through the loop, and the direct activation follows from that.
    loop.drain();
    EXPECT_EQ(world->activations().back(), "activate " + std::to_string(self()));
    EXPECT_TRUE(controller->window()->isKeyWindow());
}

TEST_F(SettingsWindowTest, HidingKeepsNonActivatingPanels) {
    controller->observeHide();
    // A repeated call must leave the behaviour below unchanged.
    controller->observeHide();
    controller->show();
    // Hiding an application normally takes its panels along. One that doesn't activate the
    // application has to stay up while the settings window goes.
    platform::render::Panel panel(Rect(100, 100, 200, 100), platform::render::WindowStyle::nonactivatingPanel);
    panel.orderFrontRegardless();
    Application::shared().hide();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(controller->window()->isVisible());

    controller->show();  // unhides
    EXPECT_TRUE(controller->window()->isVisible());
}

TEST_F(SettingsWindowTest, ShowingAMiniaturisedWindowBringsItBack) {
    controller->show();
    controller->window()->miniaturize();
    // Gives a mistaken cleanup the chance to run: the window is off the screen now, but it isn't
    // closed.
    loop.drain();
    EXPECT_TRUE(controller->window());  // a miniaturised window is kept
    controller->show();
    EXPECT_FALSE(controller->window()->isMiniaturized());
    EXPECT_TRUE(controller->window()->isVisible());
}

TEST_F(SettingsWindowTest, PlacesHandedInByTheCore) {
    controller->showPlace(MosaqSettingsPlace::fromText("general/access"));
    loop.drain();
    EXPECT_EQ(router->placeID(), "general/access");
    controller->showPlace(MosaqSettingsPlace::fromText("about"));
    EXPECT_EQ(router->placeID(), "list/about");
    // An unknown place leaves the router alone, but the window is shown all the same.
    controller->showPlace(MosaqSettingsPlace::fromText("nowhere/at all"));
    EXPECT_EQ(router->placeID(), "list/about");
    EXPECT_TRUE(controller->window()->isVisible());
}

// The window goes with each close, while the place and its history live in the router and carry
// over to the next window.
TEST_F(SettingsWindowTest, AReopenedWindowIsNewButTheRouterKeepsItsPlace) {
    controller->show(MosaqSettingsSection::look);
    loop.drain();
    close();
    controller->show();
    EXPECT_EQ(router->placeID(), "list/look");
    EXPECT_TRUE(router->canGoBack());
}

}  // namespace
}  // namespace pellucor
