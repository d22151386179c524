/*
 * Drives the controller on a simulated desktop and checks two outputs: the state it publishes and
 * the lines an engine logs as it is told things. Input arrives as desktop events, preference
 * changes or direct calls. Timed work moves on with loop->advance(), preference news held back
 * within a turn goes out with loop->drain(), and news from the distributed bus is awaited with
 * waitFor(). The log grows through a whole test, so later checks pass an offset to log() or
 * compare sizes. Tests that need their own engine or controller must put it in place before
 * start().
 */
#include "app/core/mosaq_controller.h"

#include <gtest/gtest.h>

#include "app/core/mosaq_preferences.h"
#include "core_fixture.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/uuid.h"

namespace pellucor::testing {
namespace {

using Lines = std::vector<std::string>;

// Both refreshes find the same desktop. The first changes the initial state and publishes, while
// the second yields an equal state and stays silent, so the total is 2 and not 3.
TEST_F(CoreTest, BeforeStartTheStatePublishesButTheEngineHearsNothing) {
    int published = 0;
    auto sub = controller->state().subscribe([&](const MosaqState&) { ++published; });
    controller->refresh();
    controller->refresh();
    EXPECT_EQ(published, 2);  // the value at subscription, then the first real change
    EXPECT_TRUE(controller->currentState().hasAccessibility);
    EXPECT_TRUE(log().empty());
}

// The engine hears of activity only when it changes, but onAccessibility is called on each
// refresh, changed or not: once from start() and once from the explicit refresh() give 2.
TEST_F(CoreTest, FirstRefreshTellsTheEngineThenOnlyChanges) {
    int trustCalls = 0;
    controller->onAccessibility = [&](bool) { ++trustCalls; };
    start();
    EXPECT_EQ(log(), Lines{"active true"});
    const MosaqState& state = controller->currentState();
    ASSERT_EQ(state.displays.size(), 2u);
    ASSERT_TRUE(state.frontApp);
    EXPECT_EQ(state.frontApp->name, "Mail");
    EXPECT_EQ(state.statusText(), "Shortcuts and snap areas on");

    controller->refresh();
    EXPECT_EQ(log(), Lines{"active true"});
    EXPECT_EQ(trustCalls, 2);

    // Another front application publishes but does not tell the engine.
    int published = 0;
    auto sub = controller->state().subscribe([&](const MosaqState&) { ++published; });
    desktop->activate(notes->processIdentifier());
    EXPECT_EQ(controller->currentState().frontApp->name, "Notes");
    // One call comes from subscribing and one from activating Notes. The front application belongs
    // to the published state but not to what the engine is told.
    EXPECT_EQ(published, 2);
    EXPECT_EQ(log(), Lines{"active true"});
}

// Screen lock, screen sleep and an inactive session all pause with the same reason. Three rounds
// of pausing and resuming after the first line make seven lines in all.
TEST_F(CoreTest, LockSleepAndSessionPauseWithLocked) {
    start();
    desktop->setScreenLocked(true);
    // The lock news comes over the bus and the session is read only then. Unlocking before it was
    // handled could leave no locked state to see, and a pair of log lines would be missing.
    ASSERT_TRUE(waitFor([&] { return controller->currentState().isLocked; }));
    EXPECT_EQ(controller->currentState().statusText(), "Paused while the screen is locked");
    desktop->setScreenLocked(false);
    ASSERT_TRUE(waitFor([&] { return !controller->currentState().isLocked; }));

    desktop->setScreensAsleep(true);
    desktop->setScreensAsleep(false);
    desktop->setSessionActive(false);
    desktop->setSessionActive(true);
    EXPECT_EQ(log(),
              (Lines{"active true", "active false, paused: locked", "active true", "active false, paused: locked",
                     "active true", "active false, paused: locked", "active true"}));
}

// The state records each condition separately, while the reason given is the first that holds.
// Here isLocked is true, yet the engine hears noAccessibility, and going to sleep adds no line
// because the reason stays the same.
TEST_F(CoreTest, PausePrecedenceIsOffThenAccessibilityThenLock) {
    desktop->setTrusted(false);
    // This controller is made after trust was withdrawn and replaces the fixture's, so its first
    // line to the engine is already a pause and no "active true" comes before it.
    controller = MosaqController::make({preferences.get(), macTiling.get(), bus.get(),
                                        &platform::NotificationCenter::workspaceCenter(),
                                        &platform::NotificationCenter::defaultCenter(), storage});
    start();
    desktop->setScreensAsleep(true);
    EXPECT_TRUE(controller->currentState().isLocked);
    EXPECT_EQ(log(), Lines{"active false, paused: noAccessibility"});
    preferences->setEnabled(false);
    controller->refresh();
    EXPECT_EQ(controller->currentState().statusText(), "Off for now");
    // The offset 1 skips the noAccessibility line. Active was false before and after, so a change
    // of reason alone is enough to tell the engine again.
    EXPECT_EQ(log(1), Lines{"active false, paused: off"});
}

TEST_F(CoreTest, ALockNotificationIsOnlyAHint) {
    start();
    // Any process can post this; the session dictionary says the screen is not locked.
    bool marked = false;
    // The marker is posted after the lock notification on the same bus, so once it has arrived the
    // earlier one has been delivered too. Without it the check that isLocked is false could pass
    // merely because nothing had come yet.
    auto marker = bus->addObserver("test.marker", std::nullopt, [&](const auto&) { marked = true; });
    desktop->postDistributed(platform::kScreenIsLockedNotification);
    desktop->postDistributed("test.marker");
    ASSERT_TRUE(waitFor([&] { return marked; }));
    // The observer writes to a local variable by reference, so it must be gone before the test
    // returns.
    bus->removeObserver(marker);
    EXPECT_FALSE(controller->currentState().isLocked);
    EXPECT_EQ(log(), Lines{"active true"});

    // A session dictionary that says locked is believed when the hint comes.
    desktop->setSessionDictionary(platform::SessionDictionary{{"CGSSessionScreenIsLocked", std::int64_t(1)}});
    // Changing the dictionary alone announces nothing; the notification makes the controller read
    // it. The entry is the number 1 rather than a Boolean and still counts as locked.
    desktop->postDistributed(platform::kScreenIsLockedNotification);
    ASSERT_TRUE(waitFor([&] { return controller->currentState().isLocked; }));
}

// Each change restarts a wait of 0.3 seconds. The changes come at 0, 0.1 and 0.2, so at 0.49 the
// engine has heard nothing, and at 0.50 it gets a single line with the final list of displays.
TEST_F(CoreTest, ABurstOfScreenChangesSettlesOnce) {
    start();
    desktop->setVisibleFrame(1, {0, 60, 1512, 890});
    loop->advance(0.1);
    desktop->setVisibleFrame(1, {0, 0, 1512, 950});
    loop->advance(0.1);
    desktop->disconnectDisplay(2);
    loop->advance(0.29);
    EXPECT_EQ(count("displays changed: [\"Built-in\"]"), 0u);
    loop->advance(0.01);
    EXPECT_EQ(log(), (Lines{"active true", "displays changed: [\"Built-in\"]"}));
    EXPECT_EQ(controller->currentState().displays.size(), 1u);

    // A notification that changes nothing leads to nothing.
    desktop->postScreenParametersChanged();
    // One second is well past the 0.3 second wait, so the wait has ended, the list was found equal
    // to the last one, and the log keeps its two lines.
    loop->advance(1);
    EXPECT_EQ(log().size(), 2u);
}

// Starts each test with one layout tied to display 2, restoring on connect, and with that display
// already gone. The clock stands still in reconnect(), so a test must advance 0.3 seconds
// afterwards before the display counts as connected.
class RestoreOnConnectTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The layout is tied to its display by this UUID text and not by the number 2, so the same
        // display is recognised when it comes back.
        studio = *platform::displayUUIDString(2);
        SavedLayout layout;
        layout.id = "L1";
        layout.name = "Desk";
        layout.display.id = studio;
        layout.display.name = "Studio";
        layout.windows.push_back(LayoutWindow{"com.example.mail", "Mail", std::nullopt, {1600, 100, 800, 600}, 0});
        preferences->addLayout(layout);
        preferences->setRestoresOnConnect("L1", true);
        start();
        desktop->disconnectDisplay(2);
        // The removal has to settle here. Otherwise the display could return within the same wait,
        // and the controller would compare lists without ever having seen it missing.
        loop->advance(0.3);
    }
    void reconnect() {
        desktop->connectDisplay(platform::DisplayConfig(2, "Studio", {1512, 0, 2560, 1440}, {1512, 0, 2560, 1415}));
    }
    std::string studio;
};

// The delay of 1.5 seconds runs from the moment the display settled, not from the connection.
// Settling at 0.3 puts the restore at 1.8: at 1.79 it is still pending, and at 1.81 it has run
// once and left the pending count.
TEST_F(RestoreOnConnectTest, RestoresOnceOneAndAHalfSecondsAfterTheDisplaySettled) {
    reconnect();
    loop->advance(0.3);
    EXPECT_EQ(controller->pendingConnectCount(), 1u);
    loop->advance(1.49);
    EXPECT_EQ(count("restore Desk (display connected)"), 0u);
    loop->advance(0.02);
    EXPECT_EQ(count("restore Desk (display connected)"), 1u);
    EXPECT_EQ(controller->pendingConnectCount(), 0u);
}

// The first connection settles at 0.3 and would restore at 1.8, but the disconnection settles at
// 0.6 and drops it. The second settles at 0.9 and restores at 2.4. The last advance ends at 5.9,
// so a restore left over from the first would show as a count of 2.
TEST_F(RestoreOnConnectTest, AQuickReconnectRestoresOnce) {
    reconnect();
    loop->advance(0.3);
    desktop->disconnectDisplay(2);
    loop->advance(0.3);
    reconnect();
    loop->advance(0.3);
    loop->advance(5);
    EXPECT_EQ(count("restore Desk (display connected)"), 1u);
}

TEST_F(RestoreOnConnectTest, NothingIsRestoredWhenTheChoiceChangedOrTheControllerStopped) {
    reconnect();
    loop->advance(0.3);
    // The choice is turned off after the restore became pending, so it has to be looked up when
    // the delay ends and not only when the display connects.
    preferences->setRestoresOnConnect("L1", false);
    loop->advance(2);
    EXPECT_EQ(count("restore Desk (display connected)"), 0u);

    // Sets up a second pending restore: the removal settles, then the new connection settles, and
    // 1.5 seconds remain when the next disconnection and the stop follow.
    preferences->setRestoresOnConnect("L1", true);
    desktop->disconnectDisplay(2);
    loop->advance(0.3);
    reconnect();
    loop->advance(0.3);
    // Stopped with both a restore and a display settle pending: neither
    // reaches the stopped engine.
    desktop->disconnectDisplay(2);
    controller->stop();
    // Two seconds pass both the 0.3 second settle and the 1.5 second restore, so either would have
    // logged something after "stop" if it still reached the engine.
    loop->advance(2);
    EXPECT_EQ(count("restore Desk (display connected)"), 0u);
    EXPECT_EQ(log().back(), "stop");
}

// The pending restore goes when the disconnection settles, with about 1.2 of its 1.5 seconds still
// to run, and not merely when it comes due and finds the display missing.
TEST_F(RestoreOnConnectTest, DisconnectingAgainCancelsThePendingRestore) {
    reconnect();
    loop->advance(0.3);
    desktop->disconnectDisplay(2);
    loop->advance(0.3);
    EXPECT_EQ(controller->pendingConnectCount(), 0u);
    loop->advance(2);
    EXPECT_EQ(count("restore Desk (display connected)"), 0u);
}

// Sleeping screens count as locked. The restore was pending before that, and its delay ends within
// the two seconds, so the lock must be looked at when the restore is due.
TEST_F(RestoreOnConnectTest, WhileLockedTheDelayedRestoreDoesNothing) {
    reconnect();
    loop->advance(0.3);
    desktop->setScreensAsleep(true);
    loop->advance(2);
    EXPECT_EQ(count("restore Desk (display connected)"), 0u);
}

// Both displays connect within one settle and so come due together. They are connected as 4 and
// then 3, while the expected order is taken from the sorted UUID texts, so neither connection
// order nor display number can stand in for it.
TEST_F(CoreTest, DisplaysConnectedTogetherRestoreInOrderOfTheirUUIDs) {
    std::vector<std::pair<std::string, std::string>> byUUID;
    for (platform::DisplayID id : {3u, 4u}) {
        // The displays are connected only later, so the UUID is derived from the number. It has to
        // equal the one the display will report, or its layout would not be found.
        std::string uuid = platform::UUID(platform::Desktop::derivedUUID(id)).uuidString();
        SavedLayout layout;
        layout.id = "L" + std::to_string(id);
        layout.name = "Layout " + std::to_string(id);
        layout.display.id = uuid;
        preferences->addLayout(layout);
        preferences->setRestoresOnConnect(layout.id, true);
        byUUID.emplace_back(uuid, layout.name);
    }
    // Pairs compare by their first member, so this sorts by UUID and carries each layout name
    // along.
    std::sort(byUUID.begin(), byUUID.end());
    start();
    desktop->connectDisplay(platform::DisplayConfig(4, "Four", {-800, 0, 800, 600}, {-800, 0, 800, 600}));
    desktop->connectDisplay(platform::DisplayConfig(3, "Three", {-1600, 0, 800, 600}, {-1600, 0, 800, 600}));
    loop->advance(0.3);
    EXPECT_EQ(controller->pendingConnectCount(), 2u);
    loop->advance(1.51);
    auto lines = log();
    ASSERT_GE(lines.size(), 2u);
    // Lines about the changed displays come before the restores, so only the last two lines are
    // compared.
    EXPECT_EQ(lines[lines.size() - 2], "restore " + byUUID[0].second + " (display connected)");
    EXPECT_EQ(lines[lines.size() - 1], "restore " + byUUID[1].second + " (display connected)");
}

// An accessory application and one without a bundle identifier never take the place of the front
// application, so Mail stays after both were activated. A regular one without a name is shown by
// its bundle identifier.
TEST_F(CoreTest, FrontApplicationRules) {
    auto helper = desktop->launchApplication("com.example.helper", "Helper", platform::ActivationPolicy::accessory);
    // The first argument is the bundle identifier and the second the name: this application has
    // only a name, the next only an identifier.
    auto anonymous =
        desktop->launchApplication(std::nullopt, std::string("Nameless"), platform::ActivationPolicy::regular, 0);
    auto unnamed = desktop->launchApplication(std::string("com.example.unnamed"), std::nullopt,
                                              platform::ActivationPolicy::regular, 0);
    preferences->setIgnored("com.example.notes", true);
    start();

    desktop->activate(helper->processIdentifier());
    desktop->activate(anonymous->processIdentifier());
    EXPECT_EQ(controller->currentState().frontApp->name, "Mail");
    EXPECT_FALSE(controller->currentState().frontAppIgnored);

    desktop->activate(notes->processIdentifier());
    EXPECT_TRUE(controller->currentState().frontAppIgnored);
    desktop->activate(unnamed->processIdentifier());
    EXPECT_EQ(controller->currentState().frontApp->name, "com.example.unnamed");

    // Quitting another application publishes nothing; quitting the front one clears it.
    int published = 0;
    auto sub = controller->state().subscribe([&](const MosaqState&) { ++published; });
    desktop->terminate(mail->processIdentifier());
    // The 1 is the call made on subscribing. Mail is no longer in front, so its end leaves the
    // state equal and publishes nothing.
    EXPECT_EQ(published, 1);
    desktop->terminate(unnamed->processIdentifier());
    EXPECT_FALSE(controller->currentState().frontApp);
    EXPECT_FALSE(controller->currentState().frontAppIgnored);
}

// Several conditions can hold at once and the first in a fixed order decides: off, accessibility,
// lock, taken shortcuts, then what is switched on. The first two rows set two conditions each to
// show which one wins.
TEST(MosaqStateTest, StatusTextFirstMatchWins) {
    struct Case {
        std::function<void(MosaqState&)> set;
        std::string text;
    };
    const std::vector<ShortcutTarget> two = {WindowAction::leftHalf, WindowAction::rightHalf};
    // Builds a setter that marks the first n entries of two as taken. It keeps a reference, so two
    // must outlive the cases, and n may be at most 2 or the range would run past the end.
    auto taken = [&two](std::size_t n) {
        return [&two, n](MosaqState& s) { s.engine.shortcutsTaken.assign(two.begin(), two.begin() + n); };
    };
    std::vector<Case> cases = {
        {[](MosaqState& s) { s.isEnabled = false, s.hasAccessibility = false; }, "Off for now"},
        {[](MosaqState& s) { s.hasAccessibility = false, s.isLocked = true; }, "Needs Accessibility"},
        {[](MosaqState& s) { s.isLocked = true; }, "Paused while the screen is locked"},
        {taken(1), "1 shortcut is another app\u2019s"},
        {taken(2), "2 shortcuts are another app\u2019s"},
        {[](MosaqState& s) { s.todoOn = true; }, "Shortcuts, snap areas and Todo on"},
        {[](MosaqState& s) { s.todoOn = true, s.snapAreasOn = false; }, "Shortcuts and Todo on"},
        {[](MosaqState&) {}, "Shortcuts and snap areas on"},
        {[](MosaqState& s) { s.snapAreasOn = false; }, "Shortcuts on"},
    };
    for (const auto& c : cases) {
        MosaqState state;
        // Granted before the row's setter runs, so that the rows that take accessibility away have
        // the last word.
        state.hasAccessibility = true;
        c.set(state);
        EXPECT_EQ(state.statusText(), c.text);
    }
}

// The first change in a turn is announced at once and later ones wait for the end of the turn,
// when each group is announced once. Animation and repeat mode share one behaviour line and snap
// areas get their own, which makes three lines in all.
TEST_F(CoreTest, PreferenceChangesReachTheEngineOncePerGroupAndTurn) {
    start();
    const std::size_t from = log().size();
    preferences->setGap(8);  // the first change of the turn: at once
    EXPECT_EQ(log(from), Lines{"preferences changed: behaviour"});
    preferences->setAnimates(!preferences->animates());
    preferences->setRepeatMode(RepeatMode::acrossDisplays);
    preferences->setSnapAreasOn(false);
    preferences->markWelcomeFinished();  // nothing the engine follows
    EXPECT_EQ(log(from).size(), 1u);
    loop->drain();
    EXPECT_EQ(log(from), (Lines{"preferences changed: behaviour", "preferences changed: behaviour",
                                "preferences changed: snapAreas"}));
    EXPECT_FALSE(controller->currentState().snapAreasOn);

    const std::size_t after = log().size();
    preferences->setGap(8);  // no change: nothing to hear of
    loop->drain();
    EXPECT_EQ(log().size(), after);

    controller->stop();
    // The preference itself still changes from 8 to 4 after the stop, but no line follows, so the
    // log grows only by "stop".
    preferences->setGap(4);
    loop->drain();
    EXPECT_EQ(log().size(), after + 1);  // only the stop
}

// Turning the hand-over on is the first change of the turn and takes effect at once. Switching the
// app off is the second, so the saved values are given back only after drain().
TEST_F(CoreTest, SettingsTheTilingHandOverDependsOnTakeItOverAgain) {
    start();
    preferences->setMacTilingHandover(true);
    EXPECT_TRUE(macTiling->loadSavedMacTiling());
    preferences->setEnabled(false);
    loop->drain();
    EXPECT_FALSE(macTiling->loadSavedMacTiling());
    EXPECT_FALSE(controller->currentState().isEnabled);
}

TEST_F(CoreTest, ToggleTodoWithoutATodoAppStaysOffButTellsTheEngine) {
    start();
    controller->toggleTodo();
    EXPECT_FALSE(preferences->todoOn());
    EXPECT_EQ(log(1), Lines{"preferences changed: todo"});

    preferences->setTodoApp(std::string("com.example.notes"));
    controller->toggleTodo();
    EXPECT_TRUE(controller->currentState().todoOn);
    EXPECT_EQ(controller->currentState().statusText(), "Shortcuts, snap areas and Todo on");
}

TEST_F(CoreTest, StopBeforeStartOnlyRestoresTiling) {
    preferences->setMacTilingHandover(true);
    // Taken over directly on the shared tiling object, because the controller has not been started
    // and so has saved nothing itself.
    macTiling->takeOverMacTiling(true);
    EXPECT_TRUE(macTiling->loadSavedMacTiling());
    controller->stop();
    EXPECT_FALSE(macTiling->loadSavedMacTiling());
    EXPECT_TRUE(log().empty());
    // The hand-over is closed for good.
    controller->start(engine);
    // The hand-over preference is still on, but the earlier stop() closed the hand-over, so
    // start() takes nothing and the Mac's own tiling stays on.
    EXPECT_FALSE(controller->currentState().macTilingHeld);
    EXPECT_TRUE(controller->currentState().macTilingOn);
}

TEST_F(CoreTest, SyncHoldsTilingOnlyWhenHandedOverWithSnapAreasOn) {
    preferences->setMacTilingHandover(true);
    start();
    EXPECT_TRUE(controller->currentState().macTilingHeld);
    EXPECT_FALSE(controller->currentState().macTilingOn);
    // The hand-over preference stays on here, so snap areas alone decide that tiling is given
    // back. The sync and the refresh are called directly instead of relying on a drain.
    preferences->setSnapAreasOn(false);
    controller->syncMacTiling();
    controller->refresh();
    EXPECT_FALSE(controller->currentState().macTilingHeld);
    EXPECT_TRUE(controller->currentState().macTilingOn);
}

// An engine that captures the given windows.
class CapturingEngine : public MosaqStubEngine {
  public:
    std::vector<LayoutWindow> windows;
    std::vector<std::string> unanswered;
    // Calls completion before returning, so tests can check results on the next line. It answers
    // with a capture even when windows is empty, which differs from answering with no capture, and
    // logs a line so that tests can count the requests.
    void captureLayout(std::optional<std::string> displayUUID,
                       std::function<void(std::optional<LayoutCapture>)> completion) override {
        appendLog("capture layout on " + displayUUID.value_or("the front window's screen"));
        completion(LayoutCapture{LayoutDisplay{displayUUID.value_or("X"), "Studio", {}, {}}, windows, unanswered});
    }
};

// A recapture replaces the stored windows, except those of applications listed as unanswered. Here
// the capture holds no windows and names Mail, so the stored window is kept unchanged and the
// recapture still counts as a success.
TEST_F(CoreTest, SavingALayoutAgainWhileAnApplicationDoesNotAnswerKeepsItsWindows) {
    auto capturing = std::make_shared<CapturingEngine>();
    engine = capturing;
    start();
    capturing->windows = {LayoutWindow{"com.example.mail", "Mail", "Inbox", {0, 0, 10, 10}, 0}};
    std::optional<SavedLayout> saved;
    controller->saveNewLayout(std::string("Desk"), std::nullopt, [&](std::optional<SavedLayout> l) { saved = l; });
    ASSERT_TRUE(saved);

    // Mail hangs: nothing new is read, and Mail's window stays.
    capturing->windows.clear();
    capturing->unanswered = {"com.example.mail"};
    bool recaptured = false;
    controller->recaptureLayout(saved->id, [&](bool ok) { recaptured = ok; });
    EXPECT_TRUE(recaptured);
    EXPECT_EQ(preferences->layout(saved->id)->windows, saved->windows);
}

// A name that is blank once trimmed is replaced by one made from the captured applications, each
// named once: Mail, Notes and Mail again give "Mail and Notes". Saving with no windows gives no
// layout.
TEST_F(CoreTest, SavingAndRenamingLayouts) {
    auto capturing = std::make_shared<CapturingEngine>();
    engine = capturing;
    start();

    std::optional<SavedLayout> saved;
    controller->saveNewLayout(std::string(" \n "), std::nullopt, [&](std::optional<SavedLayout> l) { saved = l; });
    EXPECT_FALSE(saved);  // nothing on the display

    capturing->windows = {LayoutWindow{"com.example.mail", "Mail", std::nullopt, {0, 0, 10, 10}, 0},
                          LayoutWindow{"com.example.notes", "Notes", std::nullopt, {0, 0, 10, 10}, 0},
                          LayoutWindow{"com.example.mail", "Mail 2", std::nullopt, {0, 0, 10, 10}, 1}};
    // U+200B is a zero-width space: the name is not empty as a string but shows nothing, so it
    // counts as blank.
    controller->saveNewLayout(std::string(" \u200b "), std::nullopt, [&](std::optional<SavedLayout> l) { saved = l; });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Mail and Notes");
    EXPECT_EQ(saved->id.size(), 36u);
    EXPECT_EQ(saved->savedAt, 800000000);
    EXPECT_EQ(preferences->layouts().size(), 1u);
    EXPECT_EQ(log().back(), "preferences changed: layouts");

    std::size_t lines = log().size();
    // Tabs, a word joiner and a soft hyphen leave nothing visible. A rename has no captured
    // windows to make a name from, so it is refused and announces nothing.
    for (const char* blank : {" \t", "\u2060\u00ad"})
        EXPECT_FALSE(controller->renameLayout(saved->id, blank)) << blank;
    EXPECT_EQ(log().size(), lines);
    controller->renameLayout(saved->id, "  Morning\n");
    EXPECT_EQ(preferences->layouts()[0].name, "Morning");

    bool recaptured = false;
    controller->recaptureLayout(saved->id, [&](bool ok) { recaptured = ok; });
    EXPECT_TRUE(recaptured);
    // An unknown id still gets its answer: the completion runs and turns the true from the call
    // before into false.
    controller->recaptureLayout("missing", [&](bool ok) { recaptured = ok; });
    EXPECT_FALSE(recaptured);

    // While locked nothing is asked of the engine.
    desktop->setScreensAsleep(true);
    lines = log().size();
    controller->saveNewLayout(std::string("Night"), std::nullopt, [&](std::optional<SavedLayout> l) { saved = l; });
    controller->recaptureLayout(preferences->layouts()[0].id, [&](bool ok) { recaptured = ok; });
    // saved held a layout until now, so its being empty shows that the completion ran and was
    // given nothing, rather than not being called.
    EXPECT_FALSE(saved);
    EXPECT_FALSE(recaptured);
    EXPECT_EQ(log().size(), lines);
}

// The bytes FF and C0 never occur in valid UTF-8, so text holding them cannot be stored. Saving,
// renaming and recapturing each report failure and leave the stored layout as it was.
TEST_F(CoreTest, ALayoutThatCannotBeStoredIsReportedAndNeverAnnounced) {
    auto capturing = std::make_shared<CapturingEngine>();
    engine = capturing;
    start();
    capturing->windows = {LayoutWindow{"com.example.mail", "Mail", std::nullopt, {0, 0, 10, 10}, 0}};
    std::optional<SavedLayout> saved;
    controller->saveNewLayout(std::string("Desk"), std::nullopt, [&](std::optional<SavedLayout> l) { saved = l; });
    ASSERT_TRUE(saved);
    const std::size_t lines = log().size();

    // Starts out filled, as recaptured starts out true below, so that the checks fail if a
    // completion is never called.
    std::optional<SavedLayout> refused = SavedLayout{};
    controller->saveNewLayout(std::string("Desk\xff"), std::nullopt,
                              [&](std::optional<SavedLayout> l) { refused = l; });
    EXPECT_FALSE(refused);
    EXPECT_FALSE(controller->renameLayout(saved->id, "Night\xc0"));
    EXPECT_FALSE(controller->renameLayout("missing", "Night"));
    capturing->windows[0].appName = "Mail\xff";
    bool recaptured = true;
    controller->recaptureLayout(saved->id, [&](bool ok) { recaptured = ok; });
    EXPECT_FALSE(recaptured);

    EXPECT_EQ(count("preferences changed: layouts"), 1u);
    // The save and the recapture each reach the engine before storing fails. The two renames ask
    // nothing of it and add no line.
    EXPECT_EQ(log().size(), lines + 2);  // the two captures asked of the engine
    ASSERT_EQ(preferences->layouts().size(), 1u);
    EXPECT_EQ(preferences->layouts()[0], *saved);
}

// The engine is asked, as the last line shows, but answers without a capture. saved starts out
// filled, so only a completion given nothing can empty it.
TEST_F(CoreTest, TheStubCapturesNothing) {
    start();
    std::optional<SavedLayout> saved = SavedLayout{};
    controller->saveNewLayout(std::nullopt, std::nullopt, [&](std::optional<SavedLayout> l) { saved = l; });
    EXPECT_FALSE(saved);
    EXPECT_EQ(log().back(), "capture layout on the front window's screen");
}

// U+00A0 is a no-break space and U+2028 a line separator, so trimming goes beyond ASCII. Space
// between characters is kept.
TEST(TrimTest, TrimsUnicodeWhiteSpaceAndLineBreaks) {
    EXPECT_EQ(trimmedWhitespaceAndNewlines("\u00A0 Desk\u2028\n"), "Desk");
    EXPECT_EQ(trimmedWhitespaceAndNewlines("a b"), "a b");
    EXPECT_EQ(trimmedWhitespaceAndNewlines(" \t\r\n"), "");
}

}  // namespace
}  // namespace pellucor::testing
