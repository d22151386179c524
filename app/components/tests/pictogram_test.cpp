// Pictogram places on a pretend screen, the symbols over them, and drawings
// that stay finite whatever ratio they are given.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/components/action_pictogram.h"
#include "app/components/action_symbols.h"
#include "app/components/screen_scene.h"
#include "kit/ui/house.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;

// Places are fractions of the screen worked out by division, so they are compared with a small
// tolerance instead of exactly.
void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.minX(), x, 1e-9);
    EXPECT_NEAR(r.minY(), y, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}

// These places are centred: for larger, 0.19 + 0.62 + 0.19 and 0.14 + 0.72 + 0.14 both make 1. The
// actions that restore or change the display share one place and are told apart by their symbols.
TEST(PictogramRect, FixedPlacesOnAWideScreen) {
    struct Case {
        WindowAction action;
        double x, y, w, h;
    };
    for (const Case& c : std::vector<Case>{{WindowAction::larger, 0.19, 0.14, 0.62, 0.72},
                                           {WindowAction::smaller, 0.35, 0.3, 0.3, 0.4},
                                           {WindowAction::restore, 0.27, 0.22, 0.46, 0.56},
                                           {WindowAction::nextDisplay, 0.27, 0.22, 0.46, 0.56},
                                           {WindowAction::previousDisplay, 0.27, 0.22, 0.46, 0.56}}) {
        SCOPED_TRACE(std::string(c.action.rawValue()));
        expectRect(pictogramRect(c.action, 1.6), c.x, c.y, c.w, c.h);
    }
}

// The top half starts at y 0 and the bottom right corner at 0.5. Without the flip from y-up
// coordinates these two would change ends.
TEST(PictogramRect, CalculatorPlacesAreFlippedToYDown) {
    expectRect(pictogramRect(WindowAction::leftHalf, 1.6), 0, 0, 0.5, 1);
    expectRect(pictogramRect(WindowAction::topHalf, 1.6), 0, 0, 1, 0.5);
    expectRect(pictogramRect(WindowAction::bottomRight, 1.6), 0.5, 0.5, 0.5, 0.5);
    expectRect(pictogramRect(WindowAction::maximize, 2.5), 0, 0, 1, 1);
}

TEST(PictogramRect, RatiosThatCannotBeDividedByStayFinite) {
    // 0 and 0.05 are a screen 16000 points tall; the others are made safe too.
    Rect tall = pictogramRect(WindowAction::restore, 0.1);
    // Ratios below 0.1, negative ones included, are drawn as 0.1. The horizontal values stay as
    // they are on a wide screen.
    for (double aspect : {0.0, 0.05, -3.0})
        expectRect(pictogramRect(WindowAction::restore, aspect), 0.27, tall.minY(), 0.46, tall.height());
    for (double aspect : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Rect r = pictogramRect(WindowAction::smaller, aspect);
        EXPECT_TRUE(std::isfinite(r.minY()) && std::isfinite(r.height())) << aspect;
    }
    // The width divided by the least ratio: 31 / 0.1.
    EXPECT_EQ(pictogramHeight(31, 0), 310);
    // A ratio that is no number gives the same height as 1.6 does: 31 / 1.6 = 19.375, rounded to
    // 19.
    EXPECT_EQ(pictogramHeight(31, std::numeric_limits<double>::quiet_NaN()), 19);
    EXPECT_EQ(pictogramHeight(std::numeric_limits<double>::infinity(), 1.6), 0);
}

// The place is snapped to whole points of the pretend screen before it becomes a fraction: 80 - 18
// - 45 leaves 17 above the window, hence 17 / 80.
TEST(PictogramRect, VeryWideRatiosKeepTheirOwnProportions) {
    // 20 is a pretend screen 80 points tall: the window 45 high, 18 from the bottom.
    expectRect(pictogramRect(WindowAction::restore, 20), 0.27, 17.0 / 80, 0.46, 45.0 / 80);
    EXPECT_EQ(pictogramHeight(31, 20), 2);  // 1.55
    EXPECT_EQ(pictogramHeight(1600, 800), 2);
    // The fitted size isn't held to a least ratio height here: the full width of 500 is kept and
    // 500 / 20 gives 25.
    EXPECT_EQ(ScreenScene::fittedSize({500, 500}, 20), (Size{500, 25}));
    // 3200 is a screen one point tall; wider ratios are drawn as that one.
    for (double aspect : {3200.0, 5000.0, std::numeric_limits<double>::infinity()})
        expectRect(pictogramRect(WindowAction::restore, aspect), 0.27, 0, 0.46, 1);
}

TEST(PictogramSymbol, OnlyActionsWithoutAPlaceOfTheirOwnHaveOne) {
    int withSymbol = 0;
    for (WindowAction action : WindowAction::allCases()) {
        bool has = pictogramSymbol(action).has_value();
        withSymbol += has;
        // The rule rests on the order of the actions: from larger onwards they have a symbol,
        // before it they have none. An action added on the wrong side of that line fails here.
        EXPECT_EQ(has, action.ordinal() >= WindowAction(WindowAction::larger).ordinal()) << action.rawValue();
    }
    // Pins the number as well, so a new action in the symbol group has to be counted here.
    EXPECT_EQ(withSymbol, 10);
    EXPECT_EQ(pictogramSymbol(WindowAction(WindowAction::center)), "plus");
    EXPECT_EQ(pictogramSymbol(WindowAction(WindowAction::previousDisplay)), "arrow.left.to.line");
    // A target that wraps an action gives the same answer as the action, including none for
    // leftHalf. Commands, layouts and the size picker bring symbols of their own.
    EXPECT_EQ(pictogramSymbol(ShortcutTarget(WindowAction::restore)), "arrow.uturn.backward");
    EXPECT_EQ(pictogramSymbol(ShortcutTarget(WindowAction::leftHalf)), std::nullopt);
    EXPECT_EQ(pictogramSymbol(ShortcutTarget(TodoCommand::toggleTodo)), "checklist");
    EXPECT_EQ(pictogramSymbol(ShortcutTarget(TodoCommand::reflowTodo)), "arrow.left.and.right");
    EXPECT_EQ(pictogramSymbol(ShortcutTarget::layout("x")), "rectangle.3.group");
    EXPECT_EQ(pictogramSymbol(ShortcutTarget::sizePicker()), "square.grid.3x2");
}

// The fixture owns the loop so that it exists before a test's host is built and is still there
// when the host goes away.
struct PictogramDrawing : ::testing::Test {
    platform::VirtualMainLoop loop;
};

TEST_F(PictogramDrawing, APlaceOfNoSizeIsStillDrawn) {
    ViewHost host(PlacePictogram{Rect(0.5, 0.5, 0, 0), std::nullopt, 1.6, 31, false});
    EXPECT_EQ(host.fittingSize(), (Size{31, 19}));
    auto places = testing::paintedWith(*host.root(), House::accent());
    ASSERT_EQ(places.size(), 1u);
    // Width and height of zero are raised to one point, so the place stays visible.
    EXPECT_EQ(places[0]->frame.size, (Size{1, 1}));
}

// The last argument swaps the colours for use on an accent background, where an accent place would
// vanish.
TEST_F(PictogramDrawing, OnAccentTheSymbolStandsInAccentOnAWhitePlace) {
    ViewHost host(ActionPictogram{WindowAction::center, 1.6, 31, true});
    auto symbol = host.findKind("image");
    ASSERT_TRUE(symbol);
    EXPECT_EQ(*symbol.foreground(), House::accent().resolve(Appearance{}));
    EXPECT_EQ(testing::paintedWith(*host.root(), Color::white()).size(), 1u);
}

TEST_F(PictogramDrawing, ABadRatioGivesAFiniteFrame) {
    ViewHost host(ActionPictogram{WindowAction::leftHalf, 0, 31, false});
    Size size = host.fittingSize();
    // A ratio of 0 counts as 0.1, which makes the frame tall but finite. The shapes inside are
    // checked one by one because a sound outer frame doesn't prove theirs.
    EXPECT_EQ(size, (Size{31, 310}));
    for (const Element* e : testing::shapes(*host.root()))
        EXPECT_TRUE(std::isfinite(e->frame.width()) && std::isfinite(e->frame.height()));
}

}  // namespace
}  // namespace pellucor
