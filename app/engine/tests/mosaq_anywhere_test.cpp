#include "app/engine/mosaq_anywhere.h"

#include "engine_fixture.h"
#include "platform/desktop/mouse.h"

namespace pellucor {
namespace {

using Type = platform::DesktopEvent::Type;
constexpr unsigned controlOption = platform::DesktopEvent::controlFlag | platform::DesktopEvent::optionFlag;

// Notes' window is (100, 200, 500, 400) in the screens' space: top-left
// (100, 400) to (600, 800) in the space of the tap and the connections.
class AnywhereTest : public testing::EngineFixture {
  protected:
    bool post(Type type, Point at, unsigned flags = controlOption) { return platform::Mouse::post(type, at, flags); }
    // Until the tap's deliveries and the window read have reached the main thread.
    void deliver() { flush(); }
    const std::optional<MosaqAnywhere::Gesture>& gesture() { return engine->anywhere().gesture(); }
};

TEST_F(AnywhereTest, TheTapIsInWhileTheEngineIsActiveAndOutWhenItPauses) {
    EXPECT_TRUE(engine->report().anywhereListening);
    EXPECT_EQ(log().back(), "anywhere: on, \u2303\u2325, tap in");
    engine->setActive(false, MosaqPause::locked);
    EXPECT_FALSE(engine->report().anywhereListening);
    EXPECT_TRUE(post(Type::leftMouseDown, {300, 400}));
}

TEST_F(AnywhereTest, AResizeFromTheTopLeftQuarterKeepsTheBottomRightCornerAndTheMinimumSize) {
    EXPECT_FALSE(post(Type::rightMouseDown, {150, 550}));
    deliver();
    ASSERT_TRUE(gesture() && gesture()->frame);
    EXPECT_EQ(gesture()->corner, ResizeCorner::topLeft);
    EXPECT_FALSE(post(Type::rightMouseDragged, {120, 580}));
    deliver();
    EXPECT_EQ(placed(window), TopLeftRect(70, 370, 530, 430));
    EXPECT_FALSE(post(Type::rightMouseDragged, {900, 100}));
    EXPECT_FALSE(post(Type::rightMouseUp, {900, 100}));
    deliver();
    EXPECT_EQ(placed(window), TopLeftRect(440, 700, 160, 100));
    EXPECT_FALSE(gesture());
    EXPECT_EQ(lastLine(), "anywhere: resize " + std::to_string(window) + " let go at 900,900");
    EXPECT_TRUE(platform::WindowList::current().foreignClicks().empty());
}

// A top corner dragged past the screen's top stops under the menu bar (25
// points), the bottom edge where it was.
TEST_F(AnywhereTest, AResizedTopEdgeStopsAtTheMenuBar) {
    post(Type::rightMouseDown, {150, 550});
    deliver();
    ASSERT_TRUE(gesture() && gesture()->frame);
    post(Type::rightMouseDragged, {120, 999});
    deliver();
    EXPECT_EQ(placed(window), TopLeftRect(70, 25, 530, 775));
    post(Type::rightMouseDragged, {120, 700});
    post(Type::rightMouseUp, {120, 700});
    deliver();
    EXPECT_EQ(placed(window), TopLeftRect(70, 250, 530, 550));
}

// A window at its own limits is placed from the size it took, so the
// corner opposite the press stays to the point; one whose size cannot be
// set is not moved instead. Points in the tap's space (y down).
TEST_F(AnywhereTest, AResizeAtTheWindowsLimitsKeepsTheOppositeCorner) {
    struct Case {
        const char* limit;
        bool sizeSettable;
        std::optional<Size> minimum, step;
        Point press, to;
        TopLeftRect frame;
    };
    const Case cases[] = {
        {"not settable", false, {}, {}, {550, 450}, {600, 560}, {100, 400, 500, 400}},
        {"past a minimum, top left", true, Size{480, 360}, {}, {150, 450}, {400, 700}, {120, 440, 480, 360}},
        {"past a minimum, bottom left", true, Size{480, 360}, {}, {150, 750}, {400, 600}, {120, 400, 480, 360}},
        {"stepped, top left", true, Size{160, 100}, Size{7, 16}, {150, 450}, {155, 463}, {111, 428, 489, 372}},
        {"stepped, top right", true, Size{160, 100}, Size{7, 16}, {550, 450}, {545, 463}, {100, 428, 489, 372}},
    };
    const auto screen = [](Point p) { return Point{p.x, 1000 - p.y}; };
    for (const Case& c : cases) {
        list->withWindow(window, [&](platform::WindowInfo& w) {
            w.frame = Rect(100, 200, 500, 400);
            w.sizeSettable = c.sizeSettable;
            w.minimumSize = c.minimum;
            w.sizeStep = c.step;
        });
        post(Type::rightMouseDown, screen(c.press));
        deliver();
        post(Type::rightMouseDragged, screen(c.to));
        post(Type::rightMouseUp, screen(c.to));
        deliver();
        EXPECT_EQ(placed(window), c.frame) << c.limit;
        EXPECT_FALSE(gesture()) << c.limit;
    }
}

TEST_F(AnywhereTest, AQuickMoveReleasedBeforeTheReadIsReplayedAndSnapsInAnArea) {
    notes->setAccessibilityBehaviour({.answerDelay = 0.02});
    loop.setSettle([this] { flush(); });
    post(Type::leftMouseDown, {300, 400});
    post(Type::leftMouseDragged, {400, 700});
    post(Type::leftMouseDragged, {800, 998});
    post(Type::leftMouseUp, {800, 998});
    deliver();
    ASSERT_TRUE(gesture());  // the read is still on its way
    loop.advance(1);
    ASSERT_FALSE(gesture());
    ASSERT_FALSE(engine->moves().empty());
    EXPECT_EQ(engine->moves().back().action, WindowAction::maximize);
    EXPECT_EQ(engine->moves().back().source, MosaqSnapEngine::Source::drag);
}

// Moved up past the screen's top, the window stops with its title bar under
// the menu bar (25 points) while the pointer goes on to the edge.
TEST_F(AnywhereTest, AMovedWindowKeepsItsTitleBarBelowTheMenuBar) {
    post(Type::leftMouseDown, {300, 500});
    deliver();
    ASSERT_TRUE(gesture());
    const std::pair<Point, TopLeftRect> steps[] = {
        {{300, 999}, {100, 25, 500, 400}},
        {{320, 940}, {120, 25, 500, 400}},
        {{320, 700}, {120, 200, 500, 400}},
    };
    for (const auto& [to, frame] : steps) {
        post(Type::leftMouseDragged, to);
        deliver();
        EXPECT_EQ(placed(window), frame) << to.y;
    }
    post(Type::leftMouseUp, {320, 700});
    deliver();
}

TEST_F(AnywhereTest, RefusedWindowsStillSwallowTheirClicksAndLogTheRefusal) {
    list->window(window)->fullScreen = true;
    EXPECT_FALSE(post(Type::leftMouseDown, {300, 400}));
    deliver();
    EXPECT_EQ(lastLine(), "anywhere: " + std::to_string(window) + " is a window that stays where it is");
    EXPECT_FALSE(post(Type::leftMouseDragged, {320, 420}));
    EXPECT_FALSE(post(Type::leftMouseUp, {320, 420}));
    deliver();
    EXPECT_EQ(frameOf(window), Rect(100, 200, 500, 400));
    EXPECT_EQ(lastLine(), "anywhere: move " + std::to_string(window) + " let go at 320,580");
}

TEST_F(AnywhereTest, AnIgnoredApplicationsWindowIsNoGesture) {
    preferences->setIgnored("com.example.notes", true);
    engine->preferencesChanged(MosaqPreferenceChange::ignoredApps, *preferences);
    EXPECT_TRUE(post(Type::leftMouseDown, {300, 400}));
    deliver();
    EXPECT_FALSE(gesture());
}

}  // namespace
}  // namespace pellucor
