/*
 * Checks the size picker, first its geometry as plain functions and then whole sessions opened
 * through the engine. A session begins when the picker opens and holds the selected cells and the
 * frame they stand for; keys or the model's mouse callbacks change both. Return or a release
 * places the window and ends the session, while escape, a loss of focus or another action cancels
 * it. The panel itself outlives the session and is used again at the next opening.
 */
#include "app/engine/mosaq_size_picker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/desktop/event_monitor.h"

namespace pellucor {
namespace {

using platform::DesktopEvent;

// The grid has the usable area's proportions, in whole points: 30 % of 1600 is 480, and 480 × 975
// / 1600 = 292.5 becomes 293. When the height meets its cap, the width follows it: 360 wide would
// be 600 high on the 600×1000 screen, so 500 is taken and the width drops to 300. On the 500×300
// screen the cap is 200, although half the height is 150.
TEST(MosaqSizePickerGeometry, GridSizeFollowsTheScreenWithinItsBounds) {
    struct Case {
        const char* name;
        Rect usable, visible;
        Size size;
    };
    const std::vector<Case> cases{
        {"landscape, 30 % of the width", {0, 0, 1600, 975}, {0, 0, 1600, 975}, {480, 293}},
        {"narrow screen keeps 360", {0, 0, 800, 600}, {0, 0, 800, 600}, {360, 270}},
        {"wide screen keeps 520", {0, 0, 3000, 1600}, {0, 0, 3000, 1600}, {520, 277}},
        {"portrait keeps 360", {0, 0, 900, 1500}, {0, 0, 900, 1500}, {360, 600}},
        {"a narrow portrait is capped at half the height", {0, 0, 600, 1000}, {0, 0, 600, 1000}, {300, 500}},
        {"a short screen caps at 200", {0, 0, 500, 300}, {0, 0, 500, 300}, {333, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MosaqSizePicker::gridSize(c.usable, c.visible), c.size);
    }
}

TEST(MosaqSizePickerGeometry, WindowPlaceIsAFractionFromTheTopOrNone) {
    const Rect usable{0, 0, 1000, 500};
    // Frames have y growing upward, the fraction counts down from the top. This window's upper
    // edge is at 250 + 250 = 500, the top of the area, so its y is 0. In the next case the clipped
    // window ends at 100, which gives (500 − 100) / 500 = 0.8.
    EXPECT_EQ(MosaqSizePicker::unitPlace({0, 250, 500, 250}, usable), Rect(0, 0, 0.5, 0.5));
    // Clipped to the usable area first.
    EXPECT_EQ(MosaqSizePicker::unitPlace({500, -100, 1000, 200}, usable), Rect(0.5, 0.8, 0.5, 0.2));
    EXPECT_FALSE(MosaqSizePicker::unitPlace({2000, 0, 100, 100}, usable).has_value());
}

class MosaqSizePickerTest : public testing::EngineFixture {
  protected:
    MosaqSizePicker& picker() { return engine->picker(); }
    SizePickerModel& model() { return *picker().model(); }

    // The engine reads the window before it can open the panel, so this waits for a new line;
    // counting from before the call keeps an older `size picker:` line from ending the wait. The
    // assertion leaves just this helper, not the calling test.
    void openPicker() {
        const std::size_t before = logCount;
        engine->openSizePicker();
        until([&] { return logCount > before && lastLine().starts_with("size picker:"); });
        ASSERT_TRUE(picker().session().has_value()) << lastLine();
    }
    void key(std::uint16_t code, bool shift = false) {
        DesktopEvent event;
        event.type = DesktopEvent::Type::keyDown;
        event.keyCode = code;
        event.modifierFlags = shift ? DesktopEvent::shiftFlag : 0;
        list->post(event);
    }
    // Valid during a session alone: with none open there is nothing to dereference.
    GridSelection selection() const { return engine->picker().session()->selection; }

    static constexpr std::uint16_t returnKey = 36, escape = 53, left = 123, right = 124, down = 125;
};

// A cell is 1600 / 6 ≈ 267 wide and 975 / 4 = 243.75 high. The window reaches from 375 to 775
// below the top, or 1.54 to 3.18 rows, and the nearest grid lines are 2 and 3: the third row.
TEST_F(MosaqSizePickerTest, OpensCentredOnTheWindowsCellsAndShowsThePreview) {
    openPicker();
    EXPECT_EQ(lastLine(), "size picker: open on Notes " + std::to_string(window) + ", screen 1, grid 6 × 4");
    SizePickerWindow* panel = picker().window();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(list->keyWindow(), panel->windowNumber());
    // Kept when closed, on every space, and never animated by the window server.
    EXPECT_FALSE(panel->isReleasedWhenClosed());
    EXPECT_EQ(panel->animationBehavior(), platform::render::WindowAnimationBehavior::none);
    EXPECT_EQ(panel->collectionBehavior(), 1u | 8u | 64u | 256u);
    const Rect frame = panel->frame();
    // The panel is centred on the usable area and its origin then rounded to whole points, which
    // can shift the middle by up to half a point.
    EXPECT_NEAR(frame.midX(), 800, 0.5);
    EXPECT_NEAR(frame.midY(), 487.5, 0.5);
    EXPECT_EQ(frame.origin.x, std::round(frame.origin.x));
    // The window, 100,200 500 × 400 on a usable 1600 × 975, is closest to
    // the first two columns of the third row.
    EXPECT_EQ(selection(), GridSelection({0, 2}, {1, 2}));
    EXPECT_EQ(*model().gridSize, Size(480, 293));
    ASSERT_TRUE(model().window->has_value());
    EXPECT_NEAR(model().window->value().minX(), 100.0 / 1600, 1e-9);
    EXPECT_NEAR(model().window->value().minY(), 375.0 / 975, 1e-9);
    EXPECT_EQ(*model().appName, "Notes");
    EXPECT_EQ(*model().windowTitle, std::optional<std::string>("w"));
    EXPECT_EQ(*model().title, "2 × 1");
    EXPECT_TRUE(picker().preview().shownRect().has_value());
    EXPECT_EQ(picker().monitorCount(), 1u);
    loop.advance(0.5);
    EXPECT_DOUBLE_EQ(panel->alphaValue(), 1.0);
    EXPECT_TRUE(*model().appeared);
}

TEST_F(MosaqSizePickerTest, ArrowsMoveShiftArrowsGrowAndReturnPlacesTheWindow) {
    openPicker();
    key(right, true);
    EXPECT_EQ(selection(), GridSelection({0, 2}, {2, 2}));
    key(right);
    EXPECT_EQ(selection(), GridSelection({1, 2}, {3, 2}));
    for (int i = 0; i < 3; ++i)
        key(right);
    EXPECT_EQ(selection(), GridSelection({3, 2}, {5, 2}));  // stopped at the edge
    key(down);
    key(down);
    EXPECT_EQ(selection(), GridSelection({3, 3}, {5, 3}));
    // Shift moves the second corner and leaves the first where it is. From column 5 three presses
    // lead to 2, past the first corner at 3, and the pair is kept in that order rather than
    // sorted.
    key(left, true);
    key(left, true);
    key(left, true);
    EXPECT_EQ(selection(), GridSelection({3, 3}, {2, 3}));
    EXPECT_EQ(*model().selection, selection());
    // Any other key passes on to the panel.
    EXPECT_FALSE(picker().handleKey(0, false));
    EXPECT_TRUE(picker().handleKey(down, false));

    // Copied now, because Return ends the session that holds it.
    const GridPick pick = *picker().session()->pick;
    key(returnKey);
    EXPECT_FALSE(picker().session().has_value());
    EXPECT_FALSE(picker().preview().shownRect().has_value());
    ASSERT_FALSE(engine->moves().empty());
    EXPECT_EQ(engine->moves().back().source, MosaqSnapEngine::Source::picker);
    settle();
    EXPECT_EQ(frameOf(window), pick.rect);
    // Keys without a session are still answered.
    EXPECT_TRUE(picker().handleKey(returnKey, false));
}

TEST_F(MosaqSizePickerTest, EscapeLosingKeyAndAClickElsewhereCancel) {
    const std::vector<std::pair<const char*, std::function<void()>>> cancels{
        {"escape", [&] { key(escape); }},
        {"another window takes key", [&] { list->makeKey(window); }},
        {"a click in another application",
         [&] {
             platform::EventMonitor::postMouseDown(platform::MouseEventType::leftMouseDown);
             loop.drain();
         }},
        {"the shortcut again", [&] { engine->openSizePicker(); }},
        {"another action", [&] { engine->perform(WindowAction::maximize); }},
    };
    for (const auto& [name, cancel] : cancels) {
        SCOPED_TRACE(name);
        openPicker();
        const std::size_t moves = engine->moves().size();
        cancel();
        EXPECT_FALSE(picker().session().has_value());
        EXPECT_TRUE(std::find(log().begin(), log().end(), "size picker: cancelled") != log().end());
        EXPECT_EQ(picker().lastOutcome(), "cancelled");
        EXPECT_FALSE(picker().preview().shownRect().has_value());
        EXPECT_EQ(picker().monitorCount(), 0u);
        // The panel and its model stay after a session, so the callbacks are cleared; a late mouse
        // event then finds nothing to call.
        EXPECT_FALSE(model().onPress || model().onDrag || model().onRelease);
        // Another action cancels the picker and is still carried out, so it may add a move of its
        // own.
        if (std::string(name) != "another action") {
            EXPECT_EQ(engine->moves().size(), moves);
        }
        flush();
        loop.advance(0.3);
        EXPECT_FALSE(picker().window()->isVisible());
        engine->history().forgetLastAction(window);
    }
}

TEST_F(MosaqSizePickerTest, PressDragAndReleasePlaceTheWindowOnTheSpannedCells) {
    openPicker();
    // A release means something after a press alone; otherwise it would place the window on the
    // cells chosen at opening.
    picker().releaseCell();  // no press yet
    EXPECT_TRUE(picker().session().has_value());
    model().onPress({0, 0});
    model().onDrag({0, 0});
    model().onDrag({2, 1});
    EXPECT_EQ(*model().selection, GridSelection({0, 0}, {2, 1}));
    // Three of six columns are 800 wide and two of four rows are 487.5 high. The lower edge may be
    // rounded, hence the tolerance on it below.
    const GridPick pick = *picker().session()->pick;
    // The top-left three columns by two rows: the top-left quarter.
    EXPECT_EQ(pick.rect.minX(), 0);
    EXPECT_EQ(pick.rect.maxX(), 800);
    EXPECT_EQ(pick.rect.maxY(), 975);
    EXPECT_NEAR(pick.rect.minY(), 487.5, 1);
    model().onRelease();
    EXPECT_FALSE(picker().session().has_value());
    settle();
    EXPECT_EQ(frameOf(window), pick.rect);
}

TEST_F(MosaqSizePickerTest, ReopeningDuringTheFadeKeepsThePanel) {
    openPicker();
    key(escape);
    // Short enough that the fade-out is still running. Its end must not hide the panel that has
    // been opened again in the meantime, which the longer advance below would show.
    loop.advance(0.05);
    openPicker();
    loop.advance(0.3);
    EXPECT_TRUE(picker().window()->isVisible());
    EXPECT_DOUBLE_EQ(picker().window()->alphaValue(), 1.0);
}

TEST_F(MosaqSizePickerTest, APanelWithoutSizeCancelsAndTakesThePreviewDown) {
    openPicker();
    key(escape);
    // The panel is kept between sessions, so this empty content is what the next opening finds and
    // measures.
    picker().window()->setContentView(platform::ui::EmptyView(), false);
    const std::size_t moves = engine->moves().size();
    engine->openSizePicker();
    until([&] { return lastLine() == "size picker: cancelled" && log().size() >= 2; });
    flush();
    EXPECT_FALSE(picker().session().has_value());
    EXPECT_FALSE(picker().preview().shownRect().has_value());
    EXPECT_EQ(picker().monitorCount(), 0u);
    EXPECT_EQ(engine->moves().size(), moves);
    EXPECT_EQ(log()[log().size() - 2].find("size picker: open on"), std::string::npos);
}

TEST_F(MosaqSizePickerTest, OpeningWithoutRoomOrForAMissingScreenClosesAndLeavesNone) {
    openPicker();
    // Copies, because the failed opening below ends the session they are read from.
    const MosaqSizePicker::Target target = picker().session()->target;
    std::vector<SnapScreen> screens = picker().session()->screens;
    EXPECT_FALSE(picker().open(target, screens, 3));
    EXPECT_FALSE(picker().session().has_value());
    EXPECT_FALSE(picker().preview().shownRect().has_value());
    screens.front().visibleFrame = Rect(0, 0, 0, 975);
    EXPECT_FALSE(picker().open(target, screens, 0));
    // A window outside the usable area still gets a first selection.
    screens = engine->snapScreens();
    MosaqSizePicker::Target away = target;
    away.current = Rect(5000, 5000, 100, 100);
    ASSERT_TRUE(picker().open(away, screens, 0));
    EXPECT_FALSE(model().window->has_value());
    picker().cancel();
}

}  // namespace
}  // namespace pellucor
