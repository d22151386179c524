/*
 * Drives the snap engine from an action, a key press or a direct call to the window's final frame.
 * An action is planned for the front window, recorded as a move and written to the application;
 * the report that comes back completes the move with the frame really taken, and may correct the
 * history and the learned minimum sizes. Since writes and reports are asynchronous, the tests
 * settle or drain before they read the outcome. The rest covers pausing, glides, hot keys,
 * screens, connections and the limits on the log and the list of moves.
 */
#include "app/engine/mosaq_snap_engine.h"

#include "engine_fixture.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/hot_key_service.h"

namespace pellucor::testing {
namespace {

using SnapEngineTest = EngineFixture;
const std::uint32_t ctrlOpt = platform::controlKey | platform::optionKey;

TEST_F(SnapEngineTest, AHalfPutsTheFrontWindowWhereTheCalculatorSaysWithOneFinalWrite) {
    int reports = 0;
    engine->setOnReportChange([&] { ++reports; });
    notes->clearAccessibilityWrites();
    act(WindowAction::leftHalf);
    settle();

    // The left half of the visible frame, in the top-left space.
    EXPECT_TRUE(placed(window).equalTo(TopLeftRect(0, 25, 800, 975)));
    const auto& move = engine->moves().back();
    EXPECT_EQ(move.source, MosaqSnapEngine::Source::panel);
    // Moves are kept in top-left space. The window's bottom-left y of 200 and height of 400 on a
    // screen 1000 high make 1000 − 600 = 400.
    EXPECT_TRUE(move.from.equalTo(TopLeftRect(100, 400, 500, 400)));
    EXPECT_TRUE(move.asked.equalTo(TopLeftRect(0, 25, 800, 975)));
    ASSERT_TRUE(move.got);
    EXPECT_TRUE(move.got->equalTo(TopLeftRect(0, 25, 800, 975)));
    EXPECT_EQ(lastLine(), "leftHalf \u2192 leftHalf (Left half) on Notes " + std::to_string(window) + " via panel");
    // The action and its application arrive in one report.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(engine->report().lastAction, WindowAction(WindowAction::leftHalf));
    EXPECT_EQ(engine->report().lastActionApp, "Notes");

    // Restore goes back to the frame from before, and only once.
    act(WindowAction::restore);
    settle();
    EXPECT_TRUE(frameOf(window).equalTo(Rect(100, 200, 500, 400)));
    act(WindowAction::leftHalf);
    settle();
    // A repeated press stays `leftHalf` in the record and goes on to the next size of its cycle,
    // so the width alone tells the two presses apart.
    act(WindowAction::leftHalf);
    EXPECT_EQ(engine->moves().back().resulting, WindowAction(WindowAction::leftHalf));
    EXPECT_NE(engine->moves().back().asked.width(), 800);  // the next of the cycle
}

TEST_F(SnapEngineTest, EveryRefusalLogsExactlyOneLine) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        WindowAction action;
        std::string line;
    };
    auto editor = desktop->launchApplication("com.example.editor", "Editor");
    auto twin = desktop->launchApplication("app.ostermere.mosaq", "Mosaq Twin");
    const std::string number = std::to_string(window);
    const std::vector<Case> cases{
        {"no window", [&] { desktop->activate(editor->processIdentifier()); }, WindowAction::leftHalf,
         "leftHalf: Editor has no window to move"},
        {"minimised", [&] { list->withWindow(window, [](platform::WindowInfo& w) { w.minimized = true; }); },
         WindowAction::leftHalf, "leftHalf: Notes's window left alone (minimized)"},
        {"nothing to restore", [] {}, WindowAction::restore, "restore: nothing to go back to for " + number},
        {"ignored", [&] { preferences->setIgnored("com.example.notes", true); }, WindowAction::leftHalf,
         "leftHalf: Notes is ignored"},
        {"another copy of this program", [&] { desktop->activate(twin->processIdentifier()); }, WindowAction::leftHalf,
         "leftHalf: Mosaq Twin isn't one this build may move"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what an earlier case arranged, so that each refusal has a single cause. Without
        // it the ignored Notes, for example, would hide a later reason.
        desktop->activate(notes->processIdentifier());
        list->withWindow(window, [](platform::WindowInfo& w) { w.minimized = false; });
        preferences->setIgnored("com.example.notes", false);
        c.arrange();
        const std::size_t before = answers;
        engine->perform(c.action);
        until([&] { return answers > before; });
        loop.drain();
        // Checked after the drain, so that a second line arriving late would be counted too.
        EXPECT_EQ(answers, before + 1);
        EXPECT_EQ(lastLine(), c.line);
    }
    EXPECT_TRUE(engine->moves().empty());
    engine->shortcutPressed(ShortcutTarget::layout("gone"));
    EXPECT_EQ(lastLine(), "layout:gone: no such layout");

    // Inactive, and with this application in front, nothing is read at all.
    desktop->activate(desktop->self()->processIdentifier());
    engine->perform(WindowAction::rightHalf);
    EXPECT_EQ(lastLine(), "rightHalf: no app in front");
    engine->setActive(false, std::nullopt);
    EXPECT_EQ(lastLine(), "paused: ?");
    engine->perform(WindowAction::rightHalf);
    engine->todoCommand(TodoCommand::reflowTodo);
    EXPECT_EQ(log().back(), "reflowTodo: not listening");
    // Both refused requests leave a line, in the order of the calls, so the action's is the one
    // before the last.
    EXPECT_EQ(log()[log().size() - 2], "rightHalf: not listening");
}

TEST_F(SnapEngineTest, AWindowAlreadyThereIsNotMovedButItsSnapIsRecorded) {
    // Within a point of the left half in every component.
    list->withWindow(window, [](platform::WindowInfo& w) { w.frame = Rect(0.6, 0.6, 799.4, 974.4); });
    act(WindowAction::leftHalf);
    EXPECT_EQ(lastLine(), "leftHalf: " + std::to_string(window) + " is already there");
    EXPECT_TRUE(engine->moves().empty());
    // The snap is noted even without a move, so the history knows the window as snapped to this
    // half.
    EXPECT_TRUE(engine->history().lastActions().contains(window));

    list->withWindow(window, [](platform::WindowInfo& w) { w.frame = Rect(1.5, 0, 800, 975); });
    act(WindowAction::rightHalf);
    act(WindowAction::leftHalf);
    EXPECT_EQ(engine->moves().size(), 2u);
}

// The half asks for 800×975 and the window takes 900×975. The width it refused becomes its
// minimum; the height was granted, so it teaches nothing and stays 0, although the window has a
// minimum height of 300.
TEST_F(SnapEngineTest, AWindowThatRefusesToShrinkTeachesItsMinimumAndTheHistoryFollowsIt) {
    list->withWindow(window, [](platform::WindowInfo& w) { w.minimumSize = Size(900, 300); });
    act(WindowAction::leftHalf);
    settle();
    loop.drain();
    const std::string number = std::to_string(window);
    EXPECT_NE(std::find(log().begin(), log().end(), number + " keeps a minimum of 900\u00d70"), log().end());
    ASSERT_TRUE(engine->limits().contains(window));
    EXPECT_EQ(engine->limits().at(window).minimum, Size(900, 0));
    // The snap now describes the frame the window really took.
    const TopLeftRect got = *engine->moves().back().got;
    // The history has to describe this wider frame and not the 800 asked for, or it would no
    // longer match the window on screen.
    EXPECT_EQ(got.width(), 900);
    const auto& last = engine->history().lastActions().at(window);
    EXPECT_EQ(last.rect.width(), 900);

    // The same result again teaches nothing new.
    const std::size_t lines = logCount;
    act(WindowAction::rightHalf);
    settle();
    loop.drain();
    // Starts at the first line added since `lines` was taken. Counting back from the end keeps
    // this right even when the log has dropped old lines to stay within its limit.
    for (std::size_t i = log().size() - (logCount - lines); i < log().size(); ++i)
        EXPECT_EQ(log()[i].find("keeps a minimum"), std::string::npos);
}

TEST_F(SnapEngineTest, AGlideFollowsTheClockAndAClickOrAPauseFinishesIt) {
    preferences->setAnimates(true);
    engine->preferencesChanged(MosaqPreferenceChange::behaviour, *preferences);
    act(WindowAction::rightHalf);
    ASSERT_FALSE(engine->animator().tracks().empty());
    // The monitor that lets a click end the glide is there while something glides and is removed
    // with the last track.
    EXPECT_EQ(engine->interruptMonitorCount(), 1u);
    loop.advance(0.05);
    EXPECT_FALSE(engine->animator().tracks().empty());

    // A second press plans from where the glide is going.
    act(WindowAction::rightHalf);
    // The window is still on its way, so judged by its present frame it would not be in the right
    // half yet. The engine goes by the target instead and takes the next size of the cycle.
    const auto& second = engine->moves().back();
    EXPECT_FALSE(second.asked.equalTo(engine->moves().front().asked));

    platform::EventMonitor::postMouseDown(platform::MouseEventType::leftMouseDown);
    // No loop turn is needed: the click ends the glide within the call. The final write still has
    // to reach the application, which is what `settle` waits for.
    EXPECT_TRUE(engine->animator().tracks().empty());
    EXPECT_EQ(engine->interruptMonitorCount(), 0u);
    settle();
    EXPECT_TRUE(placed(window).equalTo(engine->moves().back().asked));

    // A click with nothing gliding installs and does nothing.
    platform::EventMonitor::postMouseDown(platform::MouseEventType::rightMouseDown);
    EXPECT_EQ(platform::EventMonitor::installedMonitors(), engine->drags().monitorCount());

    // Locking mid-glide puts the window at its target and pauses.
    act(WindowAction::leftHalf);
    loop.advance(0.03);
    remember();
    // A pause may not leave a window halfway. The glide is finished with a write to its target
    // first, and the check below finds the window in the left half although the engine is paused.
    engine->setActive(false, MosaqPause::locked);
    EXPECT_EQ(lastLine(), "paused: locked");
    EXPECT_TRUE(engine->animator().tracks().empty());
    settle();
    EXPECT_TRUE(placed(window).equalTo(TopLeftRect(0, 25, 800, 975)));
}

// A glide to the left half during which the application does `change` to
// its window, once the first steps have landed.
class MidGlideTest : public EngineFixture {
  protected:
    // The flush makes sure the first steps have reached the window before `change` runs; otherwise
    // the change could come ahead of the glide's writes. The advance of a whole second then takes
    // the clock past the glide's end.
    void glideToTheLeftHalf(const std::function<void()>& change) {
        preferences->setAnimates(true);
        engine->preferencesChanged(MosaqPreferenceChange::behaviour, *preferences);
        act(WindowAction::leftHalf);
        loop.advance(0.05);
        flush();
        change();
        loop.advance(1);
        settle();
    }
};

TEST_F(MidGlideTest, AWindowMadeAgainReachesItsTargetAndItsSnapIsTheTarget) {
    glideToTheLeftHalf([&] { list->recreate(window); });
    const TopLeftRect half(0, 25, 800, 975);
    EXPECT_TRUE(placed(window).equalTo(half));
    const auto& last = engine->history().lastActions().at(window);
    // The history keeps bottom-left frames and the moves top-left ones. With a screen height of
    // 1000 the half at 0,25 becomes 0,0 at the same size.
    EXPECT_TRUE(last.rect.equalTo(SpaceFlip(1000).bottomLeft(half)));
}

// A vanished window has no final frame, so the move stays without `got`. Taking the missing frame
// for a refusal to shrink would teach a false minimum.
TEST_F(MidGlideTest, AWindowThatWentAwayIsLoggedAndTeachesNothing) {
    glideToTheLeftHalf([&] { list->remove(window); });
    EXPECT_EQ(lastLine(), std::to_string(window) + ": the window went away during the move");
    EXPECT_FALSE(engine->moves().back().got);
    EXPECT_TRUE(engine->limits().empty());
}

TEST_F(SnapEngineTest, HotKeysCountOnlyRegistrationsAndFollowTheTodoState) {
    // Keys are registered on activation, so the engine is paused first to leave the combination
    // free for the other application to take.
    engine->setActive(false, std::nullopt);
    desktop->takeHotKey(KeyCode::c.rawValue(), ctrlOpt, "Clipper");
    engine->setActive(true, std::nullopt);
    // 22 actions and the size picker are wanted; the centre is taken.
    EXPECT_EQ(log()[log().size() - 2], "hot keys: 22 registered, taken by another app: center");
    EXPECT_EQ(desktop->registeredHotKeys().size(), 22u);
    ASSERT_EQ(engine->report().shortcutsTaken.size(), 1u);
    EXPECT_EQ(engine->report().shortcutsTaken[0].rawValue(), "center");

    engine->suspendShortcuts(true);
    EXPECT_TRUE(desktop->registeredHotKeys().empty());
    // Registration needs an active engine and no suspension. Lifting the suspension while the
    // engine is off must bring no keys back; the activation below does.
    engine->setActive(false, MosaqPause::off);
    engine->suspendShortcuts(false);
    EXPECT_TRUE(desktop->registeredHotKeys().empty());
    engine->setActive(true, std::nullopt);

    // The Todo commands' keys come with the Todo state (turning it on also
    // starts a reflow, which logs its connection after the count).
    auto loggedSince = [&](std::size_t from, const std::string& line) {
        const auto lines = log();
        // Searches from the given index on, so a count logged by an earlier change can't satisfy a
        // later check.
        return std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line) != lines.end();
    };
    std::size_t before = log().size();
    preferences->setTodoApp(std::string("com.example.notes"));
    engine->preferencesChanged(MosaqPreferenceChange::todo, *preferences);
    EXPECT_TRUE(loggedSince(before, "hot keys: 23 registered, taken by another app: center"));
    before = log().size();
    preferences->setTodoOn(true);
    engine->preferencesChanged(MosaqPreferenceChange::todo, *preferences);
    EXPECT_TRUE(loggedSince(before, "hot keys: 24 registered, taken by another app: center"));

    // A press reaches its road; the filter sees it first.
    engine->setShortcutFilter([](const ShortcutTarget& t) { return t.rawValue() == "maximize"; });
    desktop->pressHotKey(KeyCode::returnKey.rawValue(), ctrlOpt);
    EXPECT_EQ(lastLine(), "maximize: taken by the welcome");
    preferences->setIgnored("com.example.notes", true);
    desktop->pressHotKey(KeyCode::leftArrow.rawValue(), ctrlOpt);
    EXPECT_EQ(lastLine(), "leftHalf: Notes is ignored");

    engine->preferencesChanged(MosaqPreferenceChange::sizePicker, *preferences);
    EXPECT_EQ(lastLine(), "preferences: sizePicker");

    // After a stop no change and no activation takes keys again.
    engine->stop();
    EXPECT_TRUE(desktop->registeredHotKeys().empty());
    engine->preferencesChanged(MosaqPreferenceChange::shortcuts, *preferences);
    engine->setActive(true, std::nullopt);
    EXPECT_TRUE(desktop->registeredHotKeys().empty());
}

TEST_F(SnapEngineTest, ScreensFollowTheDisplaysAndAnUnchangedListPublishesNothing) {
    desktop->connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1000, 800}, {1600, 0, 1000, 800}));
    int reports = 0;
    engine->setOnReportChange([&] { ++reports; });
    auto screens = engine->snapScreens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1].id, MosaqDisplay::current()[1].uuid);
    EXPECT_TRUE(screens[1].visibleFrame.equalTo(Rect(1600, 0, 1000, 800)));
    // Reading the same displays again must not count as a change, or each read would publish a
    // report.
    engine->snapScreens();
    EXPECT_EQ(reports, 0);
    // Todo on with its application chosen, but no Todo window found: no strip.
    preferences->setTodoApp(std::string("com.example.absent"));
    preferences->setTodoOn(true);
    for (const auto& screen : engine->snapScreens())
        EXPECT_FALSE(screen.todo);
    EXPECT_FALSE(engine->report().todoScreen);

    preferences->setAnywhere(false, KeyModifiers::fromRaw(3));
    // The change is logged with the modifiers even when the feature is turned off: the raw value 3
    // shows as ⌃⌥.
    engine->preferencesChanged(MosaqPreferenceChange::anywhere, *preferences);
    EXPECT_EQ(lastLine(), "anywhere: off, \u2303\u2325, tap refused");
}

TEST_F(SnapEngineTest, TheLogKeeps200LinesAndDisplaysAreListed) {
    engine->displaysChanged({});
    EXPECT_EQ(lastLine(), "displays: []");
    for (int i = 0; i < 201; ++i)
        engine->appendLog("line " + std::to_string(i));
    EXPECT_EQ(engine->log().size(), 200u);
    EXPECT_EQ(log().front(), "line 1");
    EXPECT_EQ(log().back(), "line 200");
}

TEST_F(SnapEngineTest, TheMovesKeep200AndAReportWithoutAnOpenMoveTeachesNothing) {
    // The window number equals the index, which shows what was dropped: of 0 to 200 the oldest
    // goes and 1 is at the front.
    for (std::uint32_t i = 0; i < 201; ++i)
        engine->recordMove({.key = {1, i}, .title = "Pick", .source = MosaqSnapEngine::Source::picker, .app = "A"});
    EXPECT_EQ(engine->moves().size(), 200u);
    EXPECT_EQ(engine->moves().front().key.windowID, 1u);
    // A move that matches no action is logged by its source.
    EXPECT_EQ(lastLine(), "picker \u2192 picker (Pick) on A 200 via picker");

    // A stale element is told of even without a move to complete.
    WriteReport report{
        .pid = 1, .windowID = 999, .asked = TopLeftRect(0, 0, 100, 100), .got = TopLeftRect(0, 0, 300, 100)};
    // The frame came back 300 wide where 100 was asked, which would teach a minimum if it belonged
    // to a move. Window 999 has none, so the line about the stale element is all that follows.
    report.refetched = true;
    engine->writeReported(report);
    EXPECT_EQ(lastLine(), "999: a stale element, fetched again by window ID");
    EXPECT_TRUE(engine->limits().empty());

    // The newest open move of the window takes the report; a second finds none.
    report.windowID = 200;
    report.refetched = false;
    // Window 200 is the last move recorded and still lacks `got`. Filling it in closes the move,
    // which is why the same report below finds nothing to complete and logs nothing.
    engine->writeReported(report);
    EXPECT_TRUE(engine->moves().back().got.has_value());
    const std::size_t lines = logCount;
    engine->writeReported(report);
    EXPECT_EQ(logCount, lines);
}

// An application that reports no usable pid is looked up by its name among the window owners, here
// 4343. The connection is filed so that a second request for the application gets the same object
// instead of a new one.
TEST_F(SnapEngineTest, AnApplicationWithoutAPidBorrowsTheWindowServersAndLosesItWhenItQuits) {
    // A process of the same name that the workspace does not list.
    platform::WindowInfo w;
    w.ownerPID = 4343;
    w.ownerName = "Ghost";
    w.frame = Rect(0, 0, 10, 10);
    list->add(w);
    auto ghost =
        desktop->launchApplication(std::nullopt, std::string("Ghost"), platform::ActivationPolicy::regular, -1);
    auto made = engine->connection(*ghost);
    ASSERT_TRUE(made);
    remember();
    EXPECT_EQ(made->pid(), 4343);
    EXPECT_EQ(engine->connection(*ghost), made);
    EXPECT_EQ(log()[log().size() - 2], "Ghost has no pid of its own; window-server pid 4343");
    EXPECT_EQ(lastLine(), "connected to Ghost (4343)");

    // The application quits under its own identifier while the connection runs under the borrowed
    // 4343. The engine has to find it all the same, close it and drop it from the list.
    desktop->terminate(ghost->processIdentifier());
    EXPECT_TRUE(made->isClosed());
    EXPECT_EQ(lastLine(), "Ghost quit");
    EXPECT_TRUE(engine->connections().connections().empty());

    // A running copy of the same bundle wins over a window of the same name.
    auto copy = desktop->launchApplication("com.example.ghost", "Ghost");
    auto bundled = desktop->launchApplication(std::string("com.example.ghost"), std::string("Ghost"),
                                              platform::ActivationPolicy::regular, -2);
    auto taken = engine->connection(*bundled);
    ASSERT_TRUE(taken);
    remember();
    // The copy has a pid of its own and shares the bundle identifier. It is preferred to 4343,
    // whose window is still listed under the name `Ghost`.
    EXPECT_EQ(taken->pid(), copy->processIdentifier());
}

}  // namespace
}  // namespace pellucor::testing
