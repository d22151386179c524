/*
 * Checks how the welcome window is placed, animated and laid out. The first tests call static
 * functions that turn sizes and screen frames into rectangles and time into progress, and the
 * stage test lays content out with no window at all. The fixture tests join the parts: the resizer
 * takes a target frame, hands its size to the stage at once, moves the window over virtual time
 * and calls back once it has settled. Time passes only when a test advances the loop, so an
 * animation can be examined midway.
 */
#include "kit/lifecycle/house_welcome_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "kit/lifecycle/house_welcome_motion.h"
#include "kit/lifecycle/house_welcome_placement.h"
#include "kit/lifecycle/house_welcome_resizer.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using platform::VirtualMainLoop;
namespace render = platform::render;

TEST(HouseWelcomePlacementTest, PlacesWithinTheVisibleFrame) {
    struct Case {
        const char* what;
        Rect got;
        Rect expected;
    };
    // Sizes are limited to this frame less 48 each way, which is 1392 by 827, while a placed
    // window may come as close as 12 to an edge.
    Rect vf(0, 0, 1440, 875);
    // Origins are at the bottom left, so keeping the top edge lowers y: 192.5 + 560 - 640 = 112.5.
    // Where that would give 420 - 700 = -280, the inset of 12 wins. Widening keeps the centre at
    // 504 + 216 = 720, hence x = 720 - 324 = 396. The last two rows stop at the far limit: 1440 -
    // 12 - 1392 = 36 and 1440 - 12 - 432 = 996.
    Case cases[] = {
        {"first shown: centre 35 pt above the middle", HouseWelcomePlacement::centredFrame({432, 560}, vf),
         Rect(504, 192.5, 432, 560)},
        {"taller: the top edge stays", HouseWelcomePlacement::keptTopFrame({432, 640}, Rect(504, 192.5, 432, 560), vf),
         Rect(504, 112.5, 432, 640)},
        {"taller past the bottom inset: moves up",
         HouseWelcomePlacement::keptTopFrame({432, 700}, Rect(504, 20, 432, 400), vf), Rect(504, 12, 432, 700)},
        {"wider: keeps the horizontal centre",
         HouseWelcomePlacement::keptTopFrame({648, 560}, Rect(504, 100, 432, 560), vf), Rect(396, 100, 648, 560)},
        {"too large: fitted, then kept inside", HouseWelcomePlacement::clamped(Rect(-300, -300, 3000, 3000), vf),
         Rect(36, 36, 1392, 827)},
        {"off the right edge: pulled back", HouseWelcomePlacement::clamped(Rect(1300, 100, 432, 560), vf),
         Rect(996, 100, 432, 560)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(HouseWelcomePlacementTest, AvailableRoomNeverNegativeAndFallsBackWithoutAScreen) {
    EXPECT_EQ(HouseWelcomePlacement::available(std::optional<platform::Screen>()), (Size{1422, 795}));
    // 30 - 48 would be negative, so the width stops at 0, while 60 - 48 leaves 12.
    EXPECT_EQ(HouseWelcomePlacement::available(Rect(0, 0, 30, 60)), (Size{0, 12}));
    EXPECT_EQ(HouseWelcomePlacement::fitted({432, 560}, Rect(0, 0, 30, 60)), (Size{0, 12}));
    double inf = std::numeric_limits<double>::infinity();
    // NaN and negative sizes count as 0, so neither can reach a window frame.
    EXPECT_EQ(HouseWelcomePlacement::fitted({std::nan(""), -5}, Rect(0, 0, 1000, 700)), (Size{0, 0}));
    // The infinite width is cut to 1000 - 48 = 952. The lift above the middle is 4% of the screen
    // height, not a fixed 35: 200 + 28 = 228 here.
    EXPECT_EQ(HouseWelcomePlacement::centredFrame({inf, 300}, Rect(0, 0, 1000, 700)), Rect(24, 228, 952, 300));
    platform::Screen screen;
    screen.visibleFrame = Rect(0, 0, 1000, 700);
    EXPECT_EQ(HouseWelcomePlacement::available(screen), (Size{952, 652}));
}

TEST(HouseWelcomeMotionTest, CurveFollowsTheSpringOverItsDuration) {
    // This is the time a critically damped spring with response 0.3 needs to reach a phase of
    // 7.45, about 0.356 seconds.
    EXPECT_NEAR(HouseWelcomeMotion::duration, 0.3 * 7.45 / (2 * std::numbers::pi), 1e-15);
    // At that phase the spring stands at about 0.995, while the curve has to land on 1. The bound
    // of 0.02 further down leaves room for this gap.
    EXPECT_NEAR(HouseWelcomeMotion::progress(HouseWelcomeMotion::duration, 0.3), 1 - std::exp(-7.45) * 8.45, 1e-12);
    EXPECT_EQ(HouseWelcomeMotion::curveValue(-1), HouseWelcomeMotion::curveValue(0));
    EXPECT_NEAR(HouseWelcomeMotion::curveValue(0), 0, 1e-9);
    EXPECT_NEAR(HouseWelcomeMotion::curveValue(2), 1, 1e-9);
    double worst = 0;
    for (int i = 0; i <= 100; ++i) {
        double t = HouseWelcomeMotion::duration * i / 100;
        // curveValue takes a fraction of the duration and progress takes seconds, hence the
        // division.
        worst = std::max(worst, std::abs(HouseWelcomeMotion::curveValue(t / HouseWelcomeMotion::duration) -
                                         HouseWelcomeMotion::progress(t, 0.3)));
    }
    EXPECT_LT(worst, 0.02);
    // The control point is a float. Widened to double it differs from the literal 0.264, so the
    // expected value is widened the same way.
    EXPECT_EQ(HouseWelcomeMotion::timingFunction().c1x, double(0.264f));
}

TEST(HouseWelcomeMotionTest, StepTransitionRisesForwardAndFadesWhenMotionIsReduced) {
    double d = HouseWelcomeMotion::duration;
    struct Case {
        std::optional<bool> forward;
        double offsetY;
    };
    for (Case c : {Case{true, 8}, Case{false, -8}, Case{std::nullopt, 0}}) {
        Transition t = HouseWelcomeMotion::stepTransition(c.forward, false);
        EXPECT_EQ(t.insertion().offsetY, c.offsetY);
        EXPECT_EQ(t.insertion().opacity, 0);
        // The new step waits 0.28 d and runs 0.72 d, so it ends together with the resize at d. The
        // old step is gone at 0.3 d, which leaves an overlap of only 0.02 d.
        EXPECT_EQ(*t.insertionAnimation(), HouseWelcomeMotion::animation(0.72 * d).delay(0.28 * d));
        EXPECT_EQ(*t.removalAnimation(), Animation::easeOut(0.3 * d));
    }
    // Reduced motion drops the offset even when a direction is given, and its times are fixed
    // instead of following the duration.
    Transition reduced = HouseWelcomeMotion::stepTransition(true, true);
    EXPECT_EQ(reduced.insertion().offsetY, 0);
    EXPECT_EQ(*reduced.insertionAnimation(), Animation::easeOut(0.15).delay(0.05));
    EXPECT_EQ(*reduced.removalAnimation(), Animation::easeOut(0.09));
}

TEST(HouseWelcomeStageTest, ContentHoldsItsSizeTopAlignedAndCentredAcross) {
    HouseWelcomeStage stage(EmptyView(), HouseWelcomeCard{26}, std::nullopt, EmptyView(), Size{96, 44}, 26);
    EXPECT_EQ(stage.bounds(), Rect(0, 0, 432, 400));
    EXPECT_FALSE(stage.glass());
    // Growing to 560: the content is 560 high at once, its top on the stage's
    // top, and is uncovered as the bottom edge moves down.
    stage.hold({432, 560});
    // y grows upwards, so top alignment gives 400 - 560 = -160 here and 480 - 560 = -80 after the
    // stage has grown.
    EXPECT_EQ(stage.content().frame, Rect(0, -160, 432, 560));
    stage.setFrameSize({432, 480});
    EXPECT_EQ(stage.content().frame, Rect(0, -80, 432, 560));
    EXPECT_EQ(stage.card().frame, Rect(0, 0, 432, 480));
    EXPECT_EQ(stage.accessory()->frame, Rect(0, 436, 96, 44));
    // Wider content: the excess split evenly, on whole points.
    stage.hold({437, 0});
    // A held height of 0 stands for the stage's own 480. Half of the 5 extra points is 2.5,
    // rounded outwards to 3.
    EXPECT_EQ(stage.content().frame, Rect(-3, 0, 437, 480));
    int writes = stage.contentFrameWrites();
    // Laying out again with nothing changed must not write the content's frame.
    stage.relayout();
    EXPECT_EQ(stage.contentFrameWrites(), writes);
}

// One window, stage and resizer on a desktop with two displays, the first being the main one. The
// settled callback counts into settledCalls. reduceMotion is read through a closure, so a test can
// change it after set-up.
class HouseWelcomeWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::WindowList::reset();
        auto& desktop = platform::Desktop::reset();
        desktop.connectDisplay(
            platform::DisplayConfig(1, "Built-in", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), true));
        desktop.connectDisplay(
            platform::DisplayConfig(2, "Side", Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1055)));
        window = std::make_shared<HouseWelcomeWindow>("Welcome");
        stage = std::make_shared<HouseWelcomeStage>(ColorView(Color::clear()).accessibilityIdentifier("stage content"));
        window->setContentStage(stage);
        resizer = std::make_unique<HouseWelcomeResizer>(window, [this] { ++settledCalls; });
        resizer->reducesMotion = [this] { return reduceMotion; };
    }
    void TearDown() override { platform::Desktop::reset(); }

    // Declared first, so it is destroyed after the window and the resizer that run on it.
    VirtualMainLoop loop;
    std::shared_ptr<HouseWelcomeWindow> window;
    std::shared_ptr<HouseWelcomeStage> stage;
    std::unique_ptr<HouseWelcomeResizer> resizer;
    int settledCalls = 0;
    bool reduceMotion = false;
};

TEST_F(HouseWelcomeWindowTest, SetUpAsAClearRoundedWindowKeptWhenClosed) {
    EXPECT_EQ(window->contentRect(), Rect(0, 0, 432, 560));
    EXPECT_EQ(window->styleMask(), 0x8007u);
    EXPECT_TRUE(window->titlebarAppearsTransparent());
    EXPECT_EQ(window->titleVisibility(), render::TitleVisibility::hidden);
    EXPECT_EQ(window->title(), "Welcome");
    EXPECT_FALSE(window->isOpaque());
    EXPECT_FALSE(window->backgroundColor());
    EXPECT_TRUE(window->isMovableByWindowBackground());
    EXPECT_FALSE(window->isReleasedWhenClosed());
    EXPECT_EQ(window->tabbingMode(), render::WindowTabbingMode::disallowed);
    EXPECT_EQ(window->animationBehavior(), render::WindowAnimationBehavior::none);
    EXPECT_EQ(window->collectionBehavior(), 2u | 512u);
    EXPECT_FALSE(window->isZoomButtonEnabled());
    EXPECT_EQ(window->_cornerRadius(), 26);
    // A stage starts 400 high; becoming the window's content stretched it to 560.
    EXPECT_EQ(stage->bounds(), Rect(0, 0, 432, 560));
    ASSERT_TRUE(stage->glassEffect());
    EXPECT_EQ(stage->glassEffect()->material, VisualEffect::Material::popover);
}

TEST_F(HouseWelcomeWindowTest, AHoldLaysTheHostedContentOutAgain) {
    // The first layout gives the content a frame that can go stale. No layout is requested after
    // the hold, so the hold itself has to bring the new height about.
    window->layoutIfNeeded();
    auto contentHeight = [&] { return window->host()->findIdentifier("stage content").frame().height(); };
    EXPECT_EQ(contentHeight(), 560);
    stage->hold({432, 640});
    EXPECT_EQ(contentHeight(), 640);
}

TEST_F(HouseWelcomeWindowTest, TakesAFrameAsGivenOnlyWhileAsked) {
    platform::Screen screen = platform::Screen::screens().front();
    Rect high(100, 500, 432, 560);
    // The top would be at 1060, above the visible 875, so the frame is pushed down to 875 - 560 =
    // 315.
    EXPECT_EQ(window->constrainFrameRect(high, &screen), Rect(100, 315, 432, 560));
    window->takesFrameAsGiven = true;
    EXPECT_EQ(window->constrainFrameRect(high, &screen), high);
}

TEST_F(HouseWelcomeWindowTest, OpensCentredOnTheMenuBarScreenThenGrowsFromItsTopEdge) {
    // The first size report places the window before it shows: a jump.
    Rect visible = platform::Screen::screens().front().visibleFrame;
    // Animation is asked for, but a window that is not on screen jumps and settles within the
    // call. The top edge lands at 272.5 + 400 = 672.5, which the later steps must keep.
    resizer->move(HouseWelcomePlacement::centredFrame({432, 400}, visible), true);
    EXPECT_EQ(window->frame(), Rect(504, 272.5, 432, 400));
    EXPECT_EQ(settledCalls, 1);
    window->orderFront();

    // A taller step: animated, about the top edge, the content at its final
    // size from the first frame.
    Rect target = HouseWelcomePlacement::keptTopFrame({432, 560}, window->frame(), visible);
    EXPECT_EQ(target, Rect(504, 112.5, 432, 560));
    resizer->move(target, true);
    EXPECT_TRUE(resizer->isMoving());
    EXPECT_EQ(stage->heldSize(), (Size{432, 560}));
    loop.advance(HouseWelcomeMotion::duration / 2);
    Rect midway = window->frame();
    // The height is only bounded below, because the curve is not linear: half the time is not half
    // the way.
    EXPECT_DOUBLE_EQ(midway.maxY(), 672.5);
    EXPECT_GT(midway.height(), 400);
    EXPECT_LT(midway.height(), 560);
    // Drawn midway: the stage spans the window as it is, the content is 560
    // high and top-aligned, its bottom cut off by the stage.
    window->picture(1);
    EXPECT_EQ(stage->bounds().size, midway.size);
    EXPECT_EQ(stage->content().frame.height(), 560);
    EXPECT_EQ(stage->content().frame.maxY(), midway.height());
    EXPECT_EQ(settledCalls, 1);
    loop.advance(HouseWelcomeMotion::duration);
    EXPECT_EQ(window->frame(), target);
    EXPECT_FALSE(resizer->isMoving());
    EXPECT_EQ(settledCalls, 2);
    window->layoutIfNeeded();
    EXPECT_EQ(stage->bounds(), Rect(0, 0, 432, 560));
    EXPECT_EQ(stage->content().frame, Rect(0, 0, 432, 560));
}

TEST_F(HouseWelcomeWindowTest, OnlyTheLatestMoveSettlesAndAStopNeverDoes) {
    window->setFrame(Rect(100, 100, 432, 400));
    window->orderFront();
    resizer->move(Rect(100, 100, 432, 560), true);
    loop.advance(0.1);
    // The first animation would end at about 0.356. This one starts at 0.1 and ends at about
    // 0.456, so the check at 0.4 falls between the two.
    resizer->move(Rect(300, 100, 432, 560), true);
    EXPECT_EQ(resizer->moveCount(), 2);
    loop.advance(0.3);  // the first animation's end: nothing
    EXPECT_EQ(settledCalls, 0);
    loop.advance(0.2);
    EXPECT_EQ(settledCalls, 1);
    EXPECT_EQ(window->frame(), Rect(300, 100, 432, 560));

    resizer->move(Rect(600, 100, 432, 560), true);
    loop.advance(0.1);
    resizer->stop();
    Rect stopped = window->frame();
    EXPECT_FALSE(resizer->isMoving());
    EXPECT_GT(stopped.minX(), 300);
    EXPECT_LT(stopped.minX(), 600);
    loop.advance(1);
    EXPECT_EQ(window->frame(), stopped);
    EXPECT_EQ(settledCalls, 1);
    // A stop takes a number as well: three moves and one stop.
    EXPECT_EQ(resizer->moveCount(), 4);
}

TEST_F(HouseWelcomeWindowTest, JumpsWhenMotionCannotOrNeedNotAnimate) {
    window->setFrame(Rect(100, 100, 432, 400));
    // Hidden: a jump (aligned to device pixels) and settled at once.
    resizer->move(Rect(100.3, 100, 432, 480), true);
    EXPECT_EQ(window->frame(), Rect(100.5, 100, 432, 480));
    EXPECT_EQ(settledCalls, 1);
    EXPECT_EQ(stage->heldSize(), (Size{432, 480}));

    window->orderFront();
    reduceMotion = true;
    resizer->move(Rect(200, 100, 432, 560), true);
    EXPECT_FALSE(resizer->isMoving());
    EXPECT_EQ(window->frame(), Rect(200, 100, 432, 560));
    EXPECT_EQ(settledCalls, 2);

    reduceMotion = false;
    // A move to the current frame still settles, so a caller waiting for the callback is not left
    // hanging.
    resizer->move(window->frame(), true);  // already there
    EXPECT_FALSE(resizer->isMoving());
    EXPECT_EQ(settledCalls, 3);
}

TEST_F(HouseWelcomeWindowTest, AWindowThatIsGoneIsNeitherMovedNorSettled) {
    window->setFrame(Rect(100, 100, 432, 400));
    window->orderFront();
    resizer->move(Rect(100, 100, 432, 560), true);
    // The fixture keeps its own reference to the stage, so the stage is detached before the
    // window's reference is dropped in mid-animation. The resizer must not keep the window alive.
    window->setContentStage(nullptr);
    window.reset();
    loop.advance(1);
    EXPECT_EQ(settledCalls, 0);
    EXPECT_FALSE(resizer->isMoving());
    resizer->move(Rect(0, 0, 10, 10), false);
    EXPECT_EQ(settledCalls, 0);
    // A move for a window that is gone is not even counted.
    EXPECT_EQ(resizer->moveCount(), 1);
}

}  // namespace
}  // namespace pellucor
