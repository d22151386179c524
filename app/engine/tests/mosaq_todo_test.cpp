#include "app/engine/mosaq_todo.h"

#include <future>

#include "todo_fixture.h"

namespace pellucor {
namespace {

using MosaqTodoTest = TodoFixture;

std::string number(platform::WindowNumber n) { return std::to_string(n); }

TEST_F(MosaqTodoTest, ReflowFitsTheTodoWindowAndClearsTheOthersOutOfItsStrip) {
    world->connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1200, 1000}, {1600, 0, 1200, 1000}));
    auto mail = world->launchApplication("com.example.mail", "Mail");
    engine->preferences.gap = 3;
    engine->preferences.ignoredApps = {"com.example.mail"};

    // The app's front window is the one it keeps in the strip.
    auto secondTodo = open(todoApp, {1300, 300, 200, 200});
    auto todoWindow = open(todoApp, {100, 100, 600, 500}, "List");
    auto overlapping = open(notes, {1000, 200, 500, 400}, "Draft");
    // This window ends at x 400, short of the strip at 1200. It and the four after it must stay
    // put, because of their place, minimised or full-screen state, display or ignored application.
    auto clear = open(notes, {100, 100, 300, 300});
    auto minimised = openWith(notes, {1300, 100, 200, 200}, [](auto& w) { w.minimized = true; });
    auto fullScreen = openWith(notes, {1250, 0, 350, 1000}, [](auto& w) { w.fullScreen = true; });
    auto elsewhere = open(notes, {2000, 100, 400, 400});
    auto ignored = open(mail, {1400, 100, 150, 150});
    // Gives the fit a recorded snap to forget, since a window in the strip is no longer a left
    // half.
    engine->snapHistory.record(std::uint32_t(todoWindow), WindowAction::leftHalf, std::nullopt, {0, 0, 800, 975});
    (void)clear, (void)minimised, (void)fullScreen, (void)elsewhere, (void)ignored;

    reflow();

    // The strip: 400 points at the right of the visible frame, a whole gap
    // from the outer edges and half a gap from the inner one.
    const TopLeftRect strip(1201.5, 28, 395.5, 969);
    ASSERT_EQ(engine->moves.size(), 3u);
    const auto& fit = engine->moves[0];
    EXPECT_EQ(fit.key, (WindowKey{todoApp->processIdentifier(), std::uint32_t(todoWindow)}));
    EXPECT_EQ(fit.title, "Todo strip");
    EXPECT_EQ(fit.appName, "Todo");
    EXPECT_EQ(fit.windowTitle, "List");
    EXPECT_EQ(fit.from, TopLeftRect(100, 400, 600, 500));
    // With gap 3, x is 1200 + 1.5, the width 400 - 1.5 - 3 = 395.5, the height 975 - 6 = 969 and
    // the top 1000 - 975 + 3 = 28.
    EXPECT_EQ(fit.to, strip);
    EXPECT_EQ(fit.fit, (FinalFit{.bounds = {0, 0, 1600, 975}, .gap = 3, .flip = SpaceFlip(1000)}));
    EXPECT_FALSE(engine->snapHistory.lastActions().contains(std::uint32_t(todoWindow)));

    // The rest of the screen, half a gap clear of the strip.
    std::vector<std::pair<platform::WindowNumber, TopLeftRect>> cleared;
    for (std::size_t i = 1; i < engine->moves.size(); ++i) {
        const auto& m = engine->moves[i];
        EXPECT_EQ(m.title, "Out of the Todo strip");
        EXPECT_EQ(m.fit, (FinalFit{.bounds = {0, 0, 1200, 975}, .gap = 3, .flip = SpaceFlip(1000)}));
        cleared.emplace_back(m.key.windowID, m.to);
    }
    // Sorting by window number keeps the check independent of the order in which the applications
    // answered.
    std::sort(cleared.begin(), cleared.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // Both right edges land at 1200 - 1.5 = 1198.5, which gives x 998.5 for the 200-point window
    // and 698.5 for the 500-point one. Sizes and vertical positions are unchanged.
    EXPECT_EQ(cleared, (std::vector<std::pair<platform::WindowNumber, TopLeftRect>>{
                           {secondTodo, TopLeftRect(998.5, 500, 200, 200)},
                           {overlapping, TopLeftRect(698.5, 400, 500, 400)},
                       }));
    EXPECT_EQ(engine->animated.size(), 3u);
    EXPECT_EQ(engine->interruptWatches, 3);
    // Mail is ignored, so only Notes and the Todo app itself were asked.
    EXPECT_EQ(todo->lastFit(), number(todoWindow) + " to 1201,28 395×969, 2 apps asked about their windows");
    // The summary in this line drops fractions: 1201.5 and 395.5 print as 1201 and 395.
    EXPECT_EQ(newLines, (std::vector<std::string>{"todo: fit " + todo->lastFit()}));
}

TEST_F(MosaqTodoTest, AWindowInPlaceIsNotMovedAndTheOthersAreStillAsked) {
    // Already in the strip (gap 0: 1200, 0, 400, 975), give or take a point.
    auto todoWindow = open(todoApp, {1200.5, 1, 399, 975});
    auto overlapping = open(notes, {1199, 200, 500, 400});
    // Remembered by the screen list, it stays the Todo window behind a newer one.
    engine->snapScreens();
    open(todoApp, {100, 100, 300, 300});
    reflow();
    EXPECT_EQ(newLines, (std::vector<std::string>{
                            "Todo strip: " + number(todoWindow) + " is already there",
                            "todo: fit " + number(todoWindow) + " to 1200,25 400×975, 2 apps asked about their windows",
                        }));
    ASSERT_EQ(engine->moves.size(), 1u);
    EXPECT_EQ(engine->moves[0].key.windowID, std::uint32_t(overlapping));
    // The 500-point window is pushed left until it ends at the strip's edge, 1200 - 500 = 700.
    EXPECT_EQ(engine->moves[0].to, TopLeftRect(700, 400, 500, 400));

    // Once cleared, a second reflow finds both in place.
    engine->moves.clear();
    // This engine records moves without carrying them out, so the test places the window itself.
    // Its right edge at 1200.5 is half a point inside the strip, which still counts as in place.
    list->withWindow(overlapping, [](auto& w) { w.frame = Rect(700.5, 200, 500, 400); });
    reflow();
    EXPECT_TRUE(engine->moves.empty());
    ASSERT_EQ(newLines.size(), 3u);
    EXPECT_EQ(newLines[2], "Out of the Todo strip: " + number(overlapping) + " is already there");
}

TEST_F(MosaqTodoTest, ScansThatArriveLateChangeNothing) {
    open(todoApp, {100, 100, 600, 500});
    open(notes, {1300, 100, 200, 200});
    auto settleAll = [&] {
        for (const auto& [pid, c] : engine->connections.connections())
            settle(*c);
        loop.drain();
    };

    // The strip is gone before the Todo app answers.
    todo->reflow();
    // The engine and the test each own a pointer, so both must let go. The expired weak pointer
    // then shows that the finished scan left nothing holding the object.
    engine->todo.reset();
    std::weak_ptr<MosaqTodo> gone = todo;
    todo.reset();
    settleAll();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(engine->moves.empty());

    // The engine pauses before the other applications answer: the Todo
    // window was moved, Notes' window stays in the strip.
    // Notes' connection is held busy so its scan cannot answer early.
    std::promise<void> release;
    // A shared future can be copied into the task. If an assertion returns early, destroying the
    // unset promise also wakes the waiter, so the connection is not left blocked.
    auto held = release.get_future().share();
    ASSERT_TRUE(engine->connections.connection(*notes)->perform([held] { held.wait(); }));
    todo = MosaqTodo::make();
    todo->setEngine(engine);
    engine->todo = todo;
    todo->reflow();
    settle(*engine->connections.connection(*todoApp));
    loop.drain();
    ASSERT_EQ(engine->moves.size(), 1u);
    engine->active = false;
    release.set_value();
    settleAll();
    EXPECT_EQ(engine->moves.size(), 1u);
}

struct Refusal {
    const char* name;
    // A plain function pointer, so the lambdas of the cases must capture nothing and work through
    // the two arguments.
    void (*arrange)(TodoFixture&, TodoEngine&);
    std::vector<std::string> lines;
    std::string lastFit;
};

class MosaqTodoRefusalTest : public TodoFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MosaqTodoRefusalTest, SaysWhyAndMovesNothing) {
    // Lies in the strip, so a reflow that wrongly went on would have a window to move.
    open(notes, {1300, 100, 200, 200});
    GetParam().arrange(*this, *engine);
    reflow();
    EXPECT_EQ(newLines, GetParam().lines);
    EXPECT_EQ(todo->lastFit(), GetParam().lastFit);
    EXPECT_TRUE(engine->moves.empty());
}

// Shared because a switched-off strip, no chosen app, an app that is not running and this
// application itself all end in the same refusal.
const std::string cannot = " isn't running, or isn't one this build may move";

INSTANTIATE_TEST_SUITE_P(
    Reflow, MosaqTodoRefusalTest,
    ::testing::Values(Refusal{"modeOff",
                              [](auto&, auto& e) { e.preferences.activeTodoStrip.reset(); },
                              {"todo: com.example.todo" + cannot},
                              "no Todo app this build may move"},
                      Refusal{"noAppChosen",
                              [](auto&, auto& e) {
                                  e.preferences.todoApp.reset();
                                  e.preferences.activeTodoStrip.reset();
                              },
                              {"todo: no app" + cannot},
                              "no Todo app this build may move"},
                      Refusal{"notRunning",
                              [](auto& t, auto&) {
                                  platform::Desktop::current().terminate(t.todoApp->processIdentifier());
                              },
                              {"todo: com.example.todo" + cannot},
                              "no Todo app this build may move"},
                      Refusal{"thisApplication",
                              [](auto&, auto& e) {
                                  // An application is running under this identifier, so the
                                  // refusal comes from whose identifier it is and not from a
                                  // missing process.
                                  platform::Desktop::current().launchApplication("app.ostermere.mosaq", "Copy");
                                  e.preferences.todoApp = "app.ostermere.mosaq";
                              },
                              {"todo: app.ostermere.mosaq" + cannot},
                              "no Todo app this build may move"},
                      Refusal{"doesNotAnswer",
                              [](auto& t, auto&) {
                                  // The app does have a standard window, but an answer that hangs
                                  // ends the same way as an answer with no windows.
                                  t.open(t.todoApp, {100, 100, 300, 300});
                                  t.todoApp->setAccessibilityBehaviour({.hangs = true});
                              },
                              {"todo: Todo has no standard window"},
                              "the Todo app has no window to keep"},
                      Refusal{"paused", [](auto&, auto& e) { e.active = false; }, {"todo: not listening"}, "none"},
                      Refusal{"onlyAMinimisedWindow",
                              [](auto& t, auto&) {
                                  t.openWith(t.todoApp, {1300, 100, 200, 200}, [](auto& w) { w.minimized = true; });
                              },
                              {"todo: Todo has no standard window"},
                              "the Todo app has no window to keep"},
                      Refusal{"aStripWithNoRoom",
                              [](auto& t, auto& e) {
                                  t.open(t.todoApp, {100, 100, 300, 300});
                                  // The strip's width would be 400 - 250 - 500 = -350, so no frame
                                  // is left for a window.
                                  e.preferences.gap = 500;
                              },
                              {"todo: no screen keeps the strip"},
                              "no strip"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MosaqTodoTest, TheScreenLookupFollowsTheAppsFrontmostUsableWindow) {
    world->connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1200, 1000}, {1600, 0, 1200, 1000}));
    const std::vector<Rect> frames = {{0, 0, 1600, 1000}, {1600, 0, 1200, 1000}};
    EXPECT_EQ(todo->todoScreenIndex(frames, SpaceFlip(1000)), std::nullopt);

    auto back = open(todoApp, {1700, 100, 400, 400});
    auto sliver = open(todoApp, {100, 100, 1, 400});
    // Opened later, this window and the sliver lie in front of the first one and on display 0, so
    // an answer of 1 shows that both were passed over.
    auto floating = openWith(todoApp, {100, 100, 400, 400}, [](auto& w) { w.level = platform::WindowLevel::floating; });
    (void)sliver, (void)floating;
    EXPECT_EQ(todo->todoScreenIndex(frames, SpaceFlip(1000)), 1);
    EXPECT_EQ(todo->window(), (WindowKey{todoApp->processIdentifier(), std::uint32_t(back)}));

    // The remembered window wins while it stays on screen, even behind another.
    auto front = open(todoApp, {200, 100, 400, 400});
    EXPECT_EQ(todo->todoScreenIndex(frames, SpaceFlip(1000)), 1);
    // Losing the remembered window makes the lookup choose again, and the front window is on
    // display 0.
    list->remove(back);
    EXPECT_EQ(todo->todoScreenIndex(frames, SpaceFlip(1000)), 0);
    EXPECT_EQ(todo->window()->windowID, std::uint32_t(front));

    // Neither a floating window nor a sliver of a point counts.
    list->remove(front);
    EXPECT_EQ(todo->todoScreenIndex(frames, SpaceFlip(1000)), std::nullopt);
    // A lookup that finds nothing also forgets the remembered window.
    EXPECT_EQ(todo->window(), std::nullopt);
}

}  // namespace
}  // namespace pellucor
