/*
 * Walks the welcome from its first step to its end and checks when it opens, what each step does
 * while it shows, and how it carries over to a relaunched copy. A test launches the application,
 * begins the welcome or lets the launch open it, moves with `next` and `back`, and advances the
 * clock for whatever is delayed or polled. The welcome shares its state with the window
 * controller, the relaunch, the preferences and the engine's shortcut filter, so the effects are
 * read there as well.
 */
#include "app/lifecycle/mosaq_welcome.h"

#include <unistd.h>

#include "lifecycle_launch.h"

namespace pellucor {
namespace {

using Step = MosaqWelcomeStep;

class MosaqWelcomeTest : public LifecycleLaunch {
  protected:
    MosaqWelcome& welcome() { return MosaqWelcome::shared(); }
    // Only moves forward, so the target must not lie behind the current step. Each `next` on the
    // way has its usual effects, such as applying the tiling choice when that step is passed.
    void walkTo(Step step) {
        while (welcome().step() != step)
            welcome().next();
    }
    // Makes this program the active application.
    void activateThisApplication() {
        // The process has to be on the desktop before it can be activated, and it uses the real id
        // so that the welcome recognises it as its own.
        world->launchApplication(std::string("app.ostermere.mosaq"), std::string("Pellucor Mosaq"),
                                 platform::ActivationPolicy::accessory, ::getpid());
        world->activate(::getpid());
    }
};

TEST(MosaqWelcomeStepTest, MarkersNameTheStepsByTextOrNumber) {
    // A marker is either the lower-case text of a step or its plain number. The spelling of the
    // enumerator doesn't count, so "macTiling" and "tryIt" are unknown, and neither a sign nor
    // trailing letters are tolerated.
    EXPECT_EQ(Step::fromMarker("mactiling"), Step::macTiling);
    EXPECT_EQ(Step::fromMarker("4"), Step::macTiling);
    EXPECT_EQ(Step::fromMarker("try"), Step::tryIt);
    for (const char* unknown : {"macTiling", "", "6", "+2", "02x", "tryIt"})
        EXPECT_EQ(Step::fromMarker(unknown), std::nullopt) << unknown;
    EXPECT_EQ(MosaqWelcome::visibleSteps().size(), 5u);
}

TEST_F(MosaqWelcomeTest, AFirstLaunchShowsTheWelcomeAtHelloAfterTheDelay) {
    launch();
    // Checked on both sides of the delay: still closed at 0.59 s, open at 0.60 s.
    loop.advance(0.59);
    EXPECT_FALSE(welcome().isShowing());
    loop.advance(0.01);
    EXPECT_TRUE(welcome().isShowing());
    EXPECT_EQ(welcome().step(), Step::hello);
    EXPECT_TRUE(welcome().forward());
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), 1);
    // A reopen while it shows brings the welcome back, not the settings.
    delegate->reopen();
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), 2);
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);
}

TEST_F(MosaqWelcomeTest, NextAndBackWalkTheStepsAndOnlyTheAccessStepPolls) {
    launch();
    welcome().begin();
    // There is nothing before the first step, so going back stays there.
    welcome().back();
    EXPECT_EQ(welcome().step(), Step::hello);
    welcome().next();
    EXPECT_EQ(welcome().step(), Step::access);
    EXPECT_TRUE(welcome().accessibilityAllowed());
    EXPECT_TRUE(welcome().isPolling());
    // The polling must end with the step, or it would go on asking the system from steps that
    // don't need the answer.
    welcome().back();
    EXPECT_EQ(welcome().step(), Step::hello);
    EXPECT_FALSE(welcome().forward());
    EXPECT_FALSE(welcome().isPolling());
    walkTo(Step::tryIt);
    EXPECT_TRUE(welcome().forward());
    EXPECT_TRUE(welcome().tryPhase().isWaiting());
}

TEST_F(MosaqWelcomeTest, AGrantInACopyThatRelaunchesLeavesTheWelcomeToTheNewCopy) {
    world->setTrusted(false);
    launch();
    welcome().begin();
    welcome().next();
    EXPECT_FALSE(welcome().accessibilityAllowed());
    welcome().openAccessibilitySettings();
    EXPECT_TRUE(welcome().waitingForAccessibility());
    ASSERT_TRUE(SystemSettingsGuide::shared().isFollowing());
    EXPECT_EQ(SystemSettingsGuide::shared().title(), "Turn on Pellucor Mosaq");
    // Remembered so that the later checks can tell whether the window was brought back, whatever
    // the count was by then.
    const int shown = MosaqWelcomeWindowController::shared().timesShown();

    // Nobody tells the controller here; the grant has to be noticed within half a second while the
    // access step is open.
    world->setTrusted(true);
    loop.advance(0.5);
    EXPECT_TRUE(welcome().accessibilityAllowed());
    EXPECT_TRUE(SystemSettingsGuide::shared().granted());
    EXPECT_TRUE(MosaqRelaunch::shared().isPending());
    EXPECT_EQ(platform::UserDefaults::standard().string(MosaqRelaunch::welcomeStepKey), "shortcuts");
    // This is the moment at which a copy that stays would bring its welcome back, as the next test
    // shows. A copy about to quit must not do so, because the new one will open the welcome at the
    // stored step.
    loop.advance(0.9);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), shown);
    loop.advance(0.2);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_TRUE(lastActivates);
}

TEST_F(MosaqWelcomeTest, AGrantInACopyThatWontRelaunchBringsTheWelcomeBack) {
    world->setTrusted(false);
    // The flag says that a relaunch for the grant has already been made, so this copy stays
    // instead of relaunching again.
    platform::UserDefaults::standard().set(MosaqRelaunch::forAccessKey, platform::PropertyValue(true));
    launch();
    welcome().begin();
    welcome().next();
    welcome().openAccessibilitySettings();
    const int shown = MosaqWelcomeWindowController::shared().timesShown();
    world->setTrusted(true);
    loop.advance(0.5);
    EXPECT_FALSE(MosaqRelaunch::shared().isPending());
    // The grant is noticed at 0.5 s and the window returns 0.9 s later: unchanged after 0.89 s,
    // one more showing after the last 0.01 s.
    loop.advance(0.89);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), shown);
    loop.advance(0.01);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), shown + 1);
    EXPECT_FALSE(SystemSettingsGuide::shared().isFollowing());
    EXPECT_FALSE(welcome().waitingForAccessibility());
    EXPECT_TRUE(launches.empty());
}

TEST_F(MosaqWelcomeTest, TheTilingChoiceIsAppliedOnlyWhenTheStepIsLeftForward) {
    launch();
    MosaqPreferences& preferences = MosaqPreferences::shared();
    preferences.setMacTilingHandover(true);
    welcome().begin();
    EXPECT_TRUE(welcome().handsOverTiling());
    walkTo(Step::macTiling);
    welcome().setHandsOverTiling(false);
    // Going back drops the choice: the preference keeps the true that was set before the welcome
    // began.
    welcome().back();
    EXPECT_TRUE(preferences.macTilingHandover());
    welcome().next();
    // Chosen again after the return, so that the forward step has a definite choice to apply.
    welcome().setHandsOverTiling(false);
    welcome().next();
    EXPECT_EQ(welcome().step(), Step::tryIt);
    EXPECT_FALSE(preferences.macTilingHandover());
}

TEST_F(MosaqWelcomeTest, OnTryItAWindowShortcutMovesTheWelcomeWindowItself) {
    launch();
    // The filter takes a shortcut only while this application is in front, so it has to be active
    // before the filter is asked.
    activateThisApplication();
    welcome().begin();
    MosaqWelcomeWindowController::shared().show();
    const auto& filter = engine->shortcutFilter();
    ASSERT_TRUE(filter);
    const ShortcutTarget leftHalf = ShortcutTarget::action(WindowAction::leftHalf);
    walkTo(Step::shortcuts);
    // False leaves the shortcut to the engine, and true means that the welcome has dealt with it.
    // Before the last step nothing is taken.
    EXPECT_FALSE(filter(leftHalf));
    walkTo(Step::tryIt);
    // Only shortcuts that place a window are taken on this step; the size picker is passed on even
    // here.
    EXPECT_FALSE(filter(ShortcutTarget::sizePicker()));
    EXPECT_TRUE(filter(leftHalf));
    loop.advance(1);
    ASSERT_TRUE(MosaqWelcomeWindowController::shared().window());
    const Rect frame = MosaqWelcomeWindowController::shared().window()->frame();
    // It keeps its size (not resizable), inside the left half.
    EXPECT_GE(frame.minX(), 0);
    EXPECT_LE(frame.maxX(), 1512 / 2.0);
    // The screen is 1512 wide, so its left half ends at 756. A window 600 wide would need its
    // middle below 606: centred in the half it lies at 378, while one left in the middle of the
    // screen lies at 756 and fails.
    EXPECT_LT(frame.midX(), 1512 / 2.0 - frame.width() / 4);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().sentTo, frame);
    ASSERT_FALSE(welcome().tryPhase().isWaiting());
    EXPECT_EQ(welcome().tryPhase().place->first, WindowAction::leftHalf);
    EXPECT_FALSE(welcome().tryPhase().place->second.empty());

    // With another application in front, the shortcut is that application's.
    world->activate(
        world->launchApplication(std::string("com.example.notes"), std::string("Notes"))->processIdentifier());
    EXPECT_FALSE(filter(leftHalf));
}

TEST_F(MosaqWelcomeTest, ARelaunchNeverReopensBeforeTheShortcutsStep) {
    launch();
    EXPECT_EQ(welcome().stepForRelaunch(), std::nullopt);
    welcome().begin();
    // The welcome is at its first step, yet the answer is already the shortcuts step: the earlier
    // ones are done with once access has been granted. Later steps are kept as they are.
    EXPECT_EQ(welcome().stepForRelaunch(), Step::shortcuts);
    walkTo(Step::tryIt);
    EXPECT_EQ(welcome().stepForRelaunch(), Step::tryIt);
}

TEST_F(MosaqWelcomeTest, APendingStepReopensTheWelcomeThereAtOnce) {
    platform::UserDefaults::standard().set(MosaqRelaunch::welcomeStepKey, platform::PropertyValue(std::string("4")));
    // No process 1 was put on the desktop, so this counts as a relaunch without anything to wait
    // for.
    launch({"-mosaqRelaunchedFrom", "1"});
    // No time passes, unlike the 0.6 s before a first welcome; only work that is already due gets
    // to run.
    loop.advance(0);
    EXPECT_TRUE(welcome().isShowing());
    EXPECT_EQ(welcome().step(), Step::macTiling);
    EXPECT_EQ(platform::UserDefaults::standard().string(MosaqRelaunch::welcomeStepKey), std::nullopt);
}

// Last: it finishes the welcome for the rest of the run.
TEST_F(MosaqWelcomeTest, NextOnTryItFinishesAndSetsTheLoginItemUpOnce) {
    launch();
    welcome().begin();
    MosaqWelcomeWindowController::shared().show();
    walkTo(Step::tryIt);
    welcome().next();
    EXPECT_FALSE(welcome().isShowing());
    EXPECT_EQ(platform::UserDefaults::standard().boolean("mosaq.welcome.finished"), true);
    // Stored so that the login item is registered once only; a user who removes it later doesn't
    // get it back.
    EXPECT_EQ(MosaqPreferences::shared().defaults().boolean(MosaqWelcome::loginItemSetUpKey), true);
    EXPECT_EQ(world->loginItemRegistrations(), 1);
    EXPECT_FALSE(MosaqWelcomeWindowController::shared().window());
    // A filter left in place would go on catching shortcuts for a window that is gone.
    EXPECT_FALSE(engine->shortcutFilter());
    // A finished welcome opens nothing at launch and registers nothing more.
    welcome().appDidLaunch(true);
    // Well past the 0.6 s after which an unfinished welcome would have opened.
    loop.advance(1);
    EXPECT_FALSE(welcome().isShowing());
    EXPECT_EQ(world->loginItemRegistrations(), 1);

    // The close button ends the flow rather than only hiding the window.
    welcome().begin();
    MosaqWelcomeWindowController::shared().show();
    ASSERT_TRUE(MosaqWelcomeWindowController::shared().window());
    // Goes through the window's own close action, the one the close button sends, instead of
    // calling the welcome directly.
    EXPECT_TRUE(MosaqWelcomeWindowController::shared().window()->performAction("performClose:"));
    EXPECT_FALSE(welcome().isShowing());
    EXPECT_FALSE(MosaqWelcomeWindowController::shared().window());
}

}  // namespace
}  // namespace pellucor
