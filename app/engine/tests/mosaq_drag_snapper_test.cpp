/*
 * Drives title bar drags with posted mouse events and checks the preview, the drop and the cases
 * in which a drag is given up. A press and the drags after it open a drag in the engine, a pointer
 * at a screen edge picks an area and shows its preview, and the release turns the area into a
 * recorded move. Drag and preview change as the events are posted, but the move needs an answer
 * from a connection's thread, so tests wait for it. Points are in the screens' space with y going
 * up, so the top edge is at 1000.
 */
#include "app/engine/mosaq_drag_snapper.h"

#include <atomic>

#include "engine_fixture.h"
#include "platform/desktop/mouse.h"

namespace pellucor {
namespace {

using Type = platform::DesktopEvent::Type;

class DragSnapperTest : public testing::EngineFixture {
  protected:
    void post(Type type, Point at, unsigned flags = 0) { platform::Mouse::post(type, at, flags); }
    // Presses in the title bar (the window's top is at 600) and drags through `steps`.
    void dragTitleBar(const std::vector<Point>& steps, unsigned flags = 0) {
        // The button is left down, so the caller decides how the drag ends. At y 590 the press is
        // 10 points below the window's top edge.
        post(Type::leftMouseDown, {300, 590}, flags);
        for (const auto& step : steps)
            post(Type::leftMouseDragged, step, flags);
    }
    MosaqSnapPreview& preview() { return engine->drags().preview(); }
    // Differs from shownRect(), which is empty as soon as the preview is told to hide; the panel
    // stays visible until it has faded out.
    bool previewOnScreen() { return preview().panel() && preview().panel()->isVisible(); }
};

TEST_F(DragSnapperTest, ATitleBarDragShowsMovesAndHidesThePreviewAndDropsOnTheArea) {
    EXPECT_TRUE(engine->report().snapAreasWatching);
    dragTitleBar({{350, 550}, {400, 500}});
    ASSERT_TRUE(engine->drags().drag());
    EXPECT_TRUE(engine->drags().drag()->moving);
    EXPECT_FALSE(preview().shownRect());

    // Two points below the top edge, halfway along it, the area is the whole screen. At x 2 the
    // same height is the corner, and the preview moves to another frame.
    post(Type::leftMouseDragged, {800, 998});
    ASSERT_TRUE(preview().shownRect());
    const Rect maximized = *preview().shownRect();
    EXPECT_EQ(preview().model().title, "Maximise");
    post(Type::leftMouseDragged, {2, 998});
    ASSERT_TRUE(preview().shownRect());
    EXPECT_NE(*preview().shownRect(), maximized);

    post(Type::leftMouseUp, {2, 998});
    EXPECT_FALSE(preview().shownRect());
    EXPECT_FALSE(engine->drags().drag());
    EXPECT_TRUE(previewOnScreen());  // fading out
    // Just past the end of the fade, since the panel is still up during it.
    loop.advance(MosaqSnapPreview::fadeOutDuration + 0.01);
    EXPECT_FALSE(previewOnScreen());

    until([&] { return !engine->moves().empty(); });
    EXPECT_EQ(engine->moves().back().source, MosaqSnapEngine::Source::drag);
    EXPECT_EQ(engine->moves().back().action, WindowAction::topLeft);
}

// A display that goes mid-drag takes its snap area and preview with it.
TEST_F(DragSnapperTest, ADisplayThatGoesMidDragTakesItsAreaAndPreview) {
    // The second display covers x 1600 to 3200, so the drag to 2400 ends at the middle of its top
    // edge.
    desktop->connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1600, 1000}, {1600, 0, 1600, 975}));
    dragTitleBar({{400, 500}, {2400, 998}});
    ASSERT_TRUE(preview().shownRect());
    EXPECT_GE(preview().shownRect()->minX(), 1600);
    desktop->disconnectDisplay(2);
    EXPECT_FALSE(preview().shownRect());
    ASSERT_TRUE(engine->drags().drag());
    // The drag itself goes on, only without an area, so the release below has nothing to drop on.
    EXPECT_FALSE(engine->drags().drag()->area);
    post(Type::leftMouseUp, {2400, 998});
    loop.drain();
    EXPECT_TRUE(engine->moves().empty());
}

TEST_F(DragSnapperTest, TheSkipKeyHidesThePreviewOnlyWhileHeld) {
    preferences->setSkipKey(SnapSkipKey::command);
    dragTitleBar({{400, 500}, {800, 998}});
    EXPECT_TRUE(preview().shownRect());
    // The key is read from the flags of each drag event: the preview goes with this one and is
    // back with the next, which carries none.
    post(Type::leftMouseDragged, {810, 998}, platform::DesktopEvent::commandFlag);
    EXPECT_FALSE(preview().shownRect());
    post(Type::leftMouseDragged, {820, 998});
    EXPECT_TRUE(preview().shownRect());
    // Held through the release, the key also keeps the window from being dropped on the area.
    post(Type::leftMouseDragged, {820, 997}, platform::DesktopEvent::commandFlag);
    post(Type::leftMouseUp, {820, 997}, platform::DesktopEvent::commandFlag);
    loop.drain();
    EXPECT_TRUE(engine->moves().empty());
}

TEST_F(DragSnapperTest, ASnappedWindowTakesItsSizeFromBeforeAsItStartsToMove) {
    act(WindowAction::leftHalf);
    settle();
    const Rect snapped = frameOf(window);
    // If the half had the opening size of 500 by 400, the check for the restored size would prove
    // nothing.
    ASSERT_NE(snapped.size, (Size{500, 400}));
    post(Type::leftMouseDown, {snapped.midX(), snapped.maxY() - 10});
    post(Type::leftMouseDragged, {snapped.midX() + 20, snapped.maxY() - 30});
    post(Type::leftMouseDragged, {snapped.midX() + 40, snapped.maxY() - 50});
    EXPECT_EQ(lastLine(), "unsnap " + std::to_string(window) + " to its size from before, 500\u00d7400");
    // The size is written by the connection's thread, so the frame is read only after its answers
    // are in.
    flush();
    EXPECT_EQ(frameOf(window).size, (Size{500, 400}));
    post(Type::leftMouseUp, {snapped.midX() + 40, snapped.maxY() - 50});
}

TEST_F(DragSnapperTest, AResizeByACornerIsNotFollowedAndForgetsTheSnap) {
    act(WindowAction::leftHalf);
    settle();
    ASSERT_TRUE(engine->history().lastActions().contains(static_cast<std::uint32_t>(window)));
    const Rect snapped = frameOf(window);
    // The top-right corner: left and bottom edges stay put.
    post(Type::leftMouseDown, {snapped.maxX() - 1, snapped.maxY() - 1});
    // The corner goes 51 points right and 50 down, so the size changes. That makes it a resize: no
    // drag is kept, and the window's last action is forgotten because the frame is no longer the
    // snapped one.
    post(Type::leftMouseDragged, {snapped.maxX() + 50, snapped.maxY() - 51});
    post(Type::leftMouseDragged, {snapped.maxX() + 60, snapped.maxY() - 61});
    EXPECT_FALSE(engine->drags().drag());
    EXPECT_FALSE(engine->history().lastActions().contains(static_cast<std::uint32_t>(window)));
    post(Type::leftMouseUp, {snapped.maxX() + 60, snapped.maxY() - 61});
}

TEST_F(DragSnapperTest, ADropRefusedForAnIgnoredOrGoneApplicationMovesNothing) {
    dragTitleBar({{400, 500}, {800, 998}});
    ASSERT_TRUE(preview().shownRect());
    // Set once the preview is up, so the press had already been accepted. The refusal has to come
    // from a second look at the drop.
    preferences->setIgnored("com.example.notes", true);
    post(Type::leftMouseUp, {800, 998});
    EXPECT_EQ(lastLine(), "maximize: ignored app");

    preferences->setIgnored("com.example.notes", false);
    dragTitleBar({{400, 500}, {800, 998}});
    // Counted before the application quits, so neither the quit nor the release after it may add a
    // line.
    const std::size_t lines = logCount;
    desktop->terminate(notes->processIdentifier());
    post(Type::leftMouseUp, {800, 998});
    EXPECT_FALSE(preview().shownRect());
    loop.drain();
    EXPECT_TRUE(engine->moves().empty());
    EXPECT_EQ(logCount, lines);
}

TEST_F(DragSnapperTest, AWindowTheApplicationMadeAgainIsFoundAgainForTheDrop) {
    auto connection = engine->connection(*notes);
    ASSERT_TRUE(connection);
    // Atomic because the answer can arrive on the connection's thread while the main thread polls
    // it.
    std::atomic<bool> read{false};
    connection->readWindow(std::uint32_t(window), [&](const std::optional<WindowSnapshot>&) { read = true; });
    until([&] { return read.load(); });  // the element is cached, then goes stale
    list->recreate(window);
    dragTitleBar({{400, 500}, {800, 998}});
    post(Type::leftMouseUp, {800, 998});
    // Also stops on a "no window" line, so a failed search ends the wait and its line is shown by
    // the check below.
    until([&] { return !engine->moves().empty() || lastLine().find("no window") != std::string::npos; });
    ASSERT_FALSE(engine->moves().empty()) << lastLine();
    EXPECT_EQ(engine->moves().back().action, WindowAction::maximize);
}

TEST_F(DragSnapperTest, APressAfterAMissedReleaseDropsTheDragAndItsPreview) {
    dragTitleBar({{400, 500}, {800, 998}});
    ASSERT_TRUE(preview().shownRect());
    // The point lies outside the window, which ends at x 600, so this press clears the old drag
    // without starting another. The release after it must not drop anything either.
    post(Type::leftMouseDown, {1200, 900});  // the release never came
    EXPECT_FALSE(engine->drags().drag());
    EXPECT_FALSE(preview().shownRect());
    post(Type::leftMouseUp, {1200, 900});
    loop.drain();
    EXPECT_TRUE(engine->moves().empty());
}

TEST_F(DragSnapperTest, PressesOnTheDesktopOrOnIgnoredWindowsTakeNothingUp) {
    // Empty desktop: the window covers only x 100 to 600 and y 200 to 600.
    post(Type::leftMouseDown, {1200, 900});
    post(Type::leftMouseDragged, {1210, 890});
    EXPECT_FALSE(engine->drags().drag());
    post(Type::leftMouseUp, {1210, 890});

    // Here the application is ignored before the press, so no drag is opened at all, unlike the
    // refusal at the drop above.
    preferences->setIgnored("com.example.notes", true);
    dragTitleBar({{400, 500}, {800, 998}});
    EXPECT_FALSE(engine->drags().drag());
    EXPECT_FALSE(preview().shownRect());
}

}  // namespace
}  // namespace pellucor
