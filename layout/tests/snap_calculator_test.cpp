/*
 * Pins the placements SnapCalculator computes: an action, the window's frame, the screens and the
 * settings go in as one SnapRequest, and a target rectangle with sub-action, reported action and
 * screen index comes out, or nothing. Tests of a single press build the request directly and
 * compare exact rectangles. Tests of repeated presses go through Desk, which keeps a SnapHistory,
 * so the result of one press becomes the record the next is judged by and the order of presses
 * matters. Most expected rectangles are literals, so a changed rounding rule shows up as a
 * difference of a point or less.
 */
#include "layout/snap_calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layout/snap_history.h"

namespace pellucor {
namespace {

using A = WindowAction;
using S = SubAction;
using M = RepeatMode;

// Y grows upwards, so the top half has the larger y. The height is odd on purpose of the numbers
// below: half of 875 is 437.5, cut to 437, and the top half starts at 875 - 437 = 438, which
// leaves a one-point row between the halves.
const Rect kU(0, 0, 1440, 875);

// Both rectangles get the same value, so tests built on this helper can compare result->bounds
// with the frame they passed in.
SnapScreen screenAt(const Rect& frame, const std::string& id = "s") { return SnapScreen{id, frame, frame, {}, {}, {}}; }

// The defaults behind the expected numbers: no gap, an almost-maximize share of 0.9 and a size
// step of 30 points. Tests that need another share or step change the field afterwards.
SnapSettings settings(M mode = M::cycleSizes, double gap = 0) { return SnapSettings{gap, mode, 0.9, 30}; }

// Leaves the optional parts empty: no earlier press, no restore rectangle, no size limits and no
// chosen screen. The window counts as resizable. Tests that need one of these set it on the
// returned request before calculating.
SnapRequest request(A action, const Rect& window, std::vector<SnapScreen> screens, SnapSettings s = settings()) {
    return SnapRequest{action, window, std::move(screens), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       true,   s};
}

// The engine's loop in small: prepare with the window's frame, calculate with
// the record that comes back, record the result and move the window there.
struct Desk {
    std::vector<SnapScreen> screens;
    // The window's current frame. A press that gives a result overwrites it, and a test may assign
    // it between presses to put the window somewhere else.
    Rect window;
    SnapSettings snap = settings();
    SnapHistory history;

    std::optional<SnapResult> press(A action) {
        SnapRequest r = request(action, window, screens, snap);
        // Runs before the calculation because the record it returns is what tells a repeat from a
        // first press, and it must see the frame the window has now, not the one this press will
        // give it. The key 1 must match in all three history calls.
        r.last = history.prepare(1, window, true);
        r.restoreRect = history.restoreRect(1);
        const auto result = SnapCalculator::calculate(r);
        // Without a result neither the history nor the window changes, so the next press starts
        // from the same state.
        if (result) {
            // Records the action the result reports, not the one pressed. A rightHalf press that
            // crosses to the next screen reports leftHalf, so the next rightHalf press is no
            // repeat and lands on the right half of that same screen.
            history.record(1, result->action, result->subAction, result->rect);
            window = result->rect;
        }
        return result;
    }
};

TEST(SnapCalculatorTest, SharesAreWidenedSinglePrecisionThirds) {
    // The comparison is exact, so a share computed as a double (0.6666666666666666) fails. On 1440
    // points this share gives about 960.00003, which the size cycles below expect as 960.
    EXPECT_EQ(SnapCalculator::shares[0], 0.6666666865348816);
    EXPECT_EQ(SnapCalculator::shares[1], 0.5);
    EXPECT_EQ(SnapCalculator::shares[2], 0.3333333432674408);
    // The half comes first because a first press, with no record to count from, must give it.
    EXPECT_EQ(SnapCalculator::shareCycle, (std::array<double, 3>{0.5, 0.6666666865348816, 0.3333333432674408}));
}

// The share is the entry of shareCycle at the press count modulo three: count 4 gives index 1, the
// two-thirds share.
TEST(SnapCalculatorTest, CycleShareFollowsThePressCount) {
    SnapRequest r = request(A::topHalf, kU, {screenAt(kU)});
    EXPECT_EQ(SnapCalculator::cycleShare(r), 0.5);
    // For -1 the C++ remainder is -1 as well, so the index has to be wrapped up to 2, which gives
    // the one-third share expected here.
    const std::pair<int, double> counts[] = {{1, SnapCalculator::shares[0]},
                                             {2, SnapCalculator::shares[2]},
                                             {3, 0.5},
                                             {4, SnapCalculator::shares[0]},
                                             // Never written by the history, but must not index out of the table.
                                             {-1, SnapCalculator::shares[2]},
                                             {0, 0.5}};
    for (auto [count, share] : counts) {
        // The record must name the same action as the request for its count to matter.
        r.last = SnapRecord{A::topHalf, std::nullopt, kU, count};
        EXPECT_EQ(SnapCalculator::cycleShare(r), share) << count;
    }
    r.last->action = A::bottomHalf;
    EXPECT_EQ(SnapCalculator::cycleShare(r), 0.5);
}

// One press, no history, no gap.
TEST(SnapCalculatorTest, PlacementOfEachFamily) {
    // The last two fields default to empty, so a row without them expects no sub-action and a
    // result that reports the requested action. The row for a window larger than the frame both
    // ways is the one that reports another action, maximize.
    struct Case {
        A action;
        Rect u;
        Rect window;
        Rect rect;
        std::optional<SubAction> sub = std::nullopt;
        std::optional<A> reported = std::nullopt;
    };
    const Rect w(100, 100, 600, 400);
    // Taller than wide, so thirds and fourths split the height, with the first cell at the top.
    // Neither 1415 / 2, 1415 / 3 nor 1415 / 4 is whole, which brings out the rounding.
    const Rect portrait(0, 0, 900, 1415);
    // Cell sizes are mostly cut down while centred values round to nearest. A portrait fourth is
    // 353.75, cut to 353, and the third one from the top starts at 1415 - 3 * 353 = 356, so the
    // leftover points end up below. Centring a 400-point height gives 237.5, rounded to 238. The
    // portrait centre third keeps its uncut height of 1415 / 3. On 901 by 1415 the right column
    // starts at 450 in the top row but at 451 in the bottom row; both values are pinned as they
    // are.
    const Case cases[] = {
        {A::leftHalf, kU, w, Rect(0, 0, 720, 875)},
        {A::rightHalf, kU, w, Rect(720, 0, 720, 875)},
        {A::topHalf, kU, w, Rect(0, 438, 1440, 437)},
        {A::bottomHalf, kU, w, Rect(0, 0, 1440, 437)},
        {A::topLeft, kU, w, Rect(0, 438, 720, 437)},
        {A::topRight, kU, w, Rect(720, 438, 720, 437)},
        {A::bottomLeft, kU, w, Rect(0, 0, 720, 437)},
        {A::bottomRight, kU, w, Rect(720, 0, 720, 437)},
        {A::centerHalf, kU, w, Rect(360, 0, 720, 875), S::centerVerticalHalf},
        {A::centerHalf, portrait, w, Rect(0, 354, 900, 708), S::centerHorizontalHalf},
        {A::firstThird, kU, w, Rect(0, 0, 480, 875), S::leftThird},
        {A::centerThird, kU, w, Rect(480, 0, 480, 875), S::centerVerticalThird},
        {A::lastThird, kU, w, Rect(960, 0, 480, 875), S::rightThird},
        {A::firstTwoThirds, kU, w, Rect(0, 0, 960, 875), S::leftTwoThirds},
        {A::centerTwoThirds, kU, w, Rect(240, 0, 960, 875), S::centerVerticalThird},
        {A::lastTwoThirds, kU, w, Rect(480, 0, 960, 875), S::rightTwoThirds},
        {A::firstThird, portrait, w, Rect(0, 944, 900, 471), S::topThird},
        {A::centerThird, portrait, w, Rect(0, 471, 900, 1415.0 / 3), S::centerHorizontalThird},
        {A::lastTwoThirds, portrait, w, Rect(0, 0, 900, 943), S::bottomTwoThirds},
        {A::firstFourth, kU, w, Rect(0, 0, 360, 875), S::leftFourth},
        {A::secondFourth, kU, w, Rect(360, 0, 360, 875), S::centerLeftFourth},
        {A::thirdFourth, kU, w, Rect(720, 0, 360, 875), S::centerRightFourth},
        {A::lastFourth, kU, w, Rect(1080, 0, 360, 875), S::rightFourth},
        {A::firstThreeFourths, kU, w, Rect(0, 0, 1080, 875), S::leftThreeFourths},
        {A::centerThreeFourths, kU, w, Rect(180, 0, 1080, 875), S::centerVerticalThreeFourths},
        {A::lastThreeFourths, kU, w, Rect(360, 0, 1080, 875), S::rightThreeFourths},
        {A::firstFourth, portrait, w, Rect(0, 1062, 900, 353), S::topFourth},
        {A::thirdFourth, portrait, w, Rect(0, 356, 900, 353), S::centerBottomFourth},
        {A::topLeftSixth, Rect(0, 0, 1441, 877), w, Rect(0, 439, 480, 438), S::topLeftSixthLandscape},
        {A::topCenterSixth, Rect(0, 0, 1441, 877), w, Rect(480, 439, 480, 438), S::topCenterSixthLandscape},
        {A::topRightSixth, Rect(0, 0, 1441, 877), w, Rect(961, 439, 480, 438), S::topRightSixthLandscape},
        {A::bottomCenterSixth, Rect(0, 0, 1441, 877), w, Rect(480, 0, 480, 438), S::bottomCenterSixthLandscape},
        {A::topRightSixth, Rect(0, 0, 901, 1415), w, Rect(450, 944, 450, 471), S::topRightSixthPortrait},
        {A::bottomRightSixth, Rect(0, 0, 901, 1415), w, Rect(451, 0, 450, 471), S::bottomRightSixthPortrait},
        {A::topCenterSixth, Rect(0, 0, 901, 1415), w, Rect(0, 471, 450, 471), S::leftCenterSixthPortrait},
        {A::bottomCenterSixth, Rect(0, 0, 901, 1415), w, Rect(450, 471, 450, 471), S::rightCenterSixthPortrait},
        {A::maximize, kU, w, kU},
        {A::almostMaximize, kU, w, Rect(72, 44, 1296, 788)},
        {A::maximizeHeight, kU, w, Rect(100, 0, 600, 875)},
        {A::maximizeWidth, kU, w, Rect(0, 100, 1440, 400)},
        {A::center, kU, w, Rect(420, 238, 600, 400)},
        {A::center, kU, Rect(0, 0, 1500, 300), Rect(0, 288, 1440, 300)},
        {A::center, kU, Rect(0, 0, 300, 1000), Rect(570, 0, 300, 875)},
        {A::center, kU, Rect(0, 0, 1500, 1000), kU, std::nullopt, A::maximize},
        {A::moveUp, kU, w, Rect(420, 475, 600, 400)},
        {A::moveDown, kU, w, Rect(420, 0, 600, 400)},
        {A::moveLeft, kU, w, Rect(0, 238, 600, 400)},
        {A::moveRight, kU, w, Rect(840, 238, 600, 400)},
        {A::moveLeft, kU, Rect(100, 100, 600, 900), Rect(0, 0, 600, 875)},
        // Wider than the frame: starts left of it, and the fit puts it back.
        {A::moveRight, kU, Rect(100, 100, 1500, 400), Rect(0, 238, 1500, 400)},
        {A::moveUp, kU, Rect(100, 100, 1500, 400), Rect(0, 475, 1440, 400)},
    };
    for (const Case& c : cases) {
        const auto result = SnapCalculator::calculate(request(c.action, c.window, {screenAt(c.u)}));
        // Stops the test here, because the lines below read through the optional.
        ASSERT_TRUE(result) << c.action << " on " << c.u;
        EXPECT_EQ(result->rect, c.rect) << c.action << " on " << c.u;
        EXPECT_EQ(result->subAction, c.sub) << c.action << " on " << c.u;
        EXPECT_EQ(result->action, c.reported.value_or(c.action)) << c.action << " on " << c.u;
        EXPECT_EQ(result->screenIndex, 0);
        EXPECT_EQ(result->bounds, c.u);
    }
}

TEST(SnapCalculatorTest, CentrePositionsFollowTheFormulaWhenTheCellIsOdd) {
    // A third of 1443 is 481 and a fourth of 1452 is 363: both centre
    // placements start half a point in.
    const Rect u(0, 0, 1443, 875);
    // The two-thirds width is 962 and the remaining 481 is shared by both sides. Unlike the
    // position of a centred window, 240.5 is not rounded to a whole point.
    const auto two = SnapCalculator::calculate(request(A::centerTwoThirds, kU, {screenAt(u)}));
    EXPECT_EQ(two->rect, Rect(240.5, 0, 962, 875));
    const auto three = SnapCalculator::calculate(request(A::centerThreeFourths, kU, {screenAt(Rect(0, 0, 1452, 875))}));
    EXPECT_EQ(three->rect, Rect(181.5, 0, 1089, 875));
    // The same numbers with the axes swapped: on a tall screen the half point appears in y.
    const auto portrait = SnapCalculator::calculate(request(A::centerTwoThirds, kU, {screenAt(Rect(0, 0, 875, 1443))}));
    EXPECT_EQ(portrait->rect, Rect(0, 240.5, 875, 962));
}

TEST(SnapCalculatorTest, AlmostMaximizeShareFallsBackOutsideItsRange) {
    // A share above 0 and up to 1 is used as given; 0 and 1.5 give the same rectangle as 0.9. For
    // 0.5 the height 437.5 rounds to 438, and y is (875 - 438) / 2 = 218.5, rounded to 219.
    const std::pair<double, Rect> cases[] = {{0.9, Rect(72, 44, 1296, 788)},
                                             {0.5, Rect(360, 219, 720, 438)},
                                             {1.5, Rect(72, 44, 1296, 788)},
                                             {0, Rect(72, 44, 1296, 788)},
                                             {1, kU}};
    for (auto [share, rect] : cases) {
        SnapSettings s = settings();
        s.almostMaximizeShare = share;
        EXPECT_EQ(SnapCalculator::calculate(request(A::almostMaximize, kU, {screenAt(kU)}, s))->rect, rect) << share;
    }
}

// Each press goes through the history, as the engine does it.
TEST(SnapCalculatorTest, RepeatCyclesInOneScreen) {
    struct Step {
        Rect rect;
        std::optional<SubAction> sub = std::nullopt;
    };
    // One row is a run of presses of the same action; steps holds the expected place after each
    // press, in order. Many rows end on their first place again to show that the cycle closes.
    struct Case {
        A action;
        M mode;
        Rect u;
        std::vector<Step> steps;
    };
    const Rect portrait(0, 0, 900, 1415);
    // One point more than three columns of 480 and two rows of 438. That shows which edge a cell
    // is measured from: the right column starts at 1441 - 480 = 961, the centre one at 480, the
    // top row at 877 - 438 = 439.
    const Rect sixths(0, 0, 1441, 877);
    // Halves change size: 720, then 960, then 480, then 720 again, held against their own edge.
    // Corners change width and keep half the height. Thirds, fourths at the ends and corner sixths
    // walk from cell to cell, starting at their own; the sixths finish one row before going to the
    // next. Inner fourths and centre sixths grow instead: secondFourth goes from one fourth to
    // three fourths to the half in the middle. With repeats off, the place stays the same.
    const Case cases[] = {
        {A::topHalf,
         M::cycleSizes,
         kU,
         {{Rect(0, 438, 1440, 437)}, {Rect(0, 292, 1440, 583)}, {Rect(0, 584, 1440, 291)}, {Rect(0, 438, 1440, 437)}}},
        {A::topLeft, M::cycleSizes, kU, {{Rect(0, 438, 720, 437)}, {Rect(0, 438, 960, 437)}, {Rect(0, 438, 480, 437)}}},
        {A::topLeft,
         M::acrossDisplays,
         kU,
         {{Rect(0, 438, 720, 437)}, {Rect(0, 438, 720, 437)}, {Rect(0, 438, 720, 437)}}},
        {A::bottomRight, M::acrossAndCycle, kU, {{Rect(720, 0, 720, 437)}, {Rect(480, 0, 960, 437)}}},
        {A::leftHalf,
         M::cycleSizes,
         kU,
         {{Rect(0, 0, 720, 875)}, {Rect(0, 0, 960, 875)}, {Rect(0, 0, 480, 875)}, {Rect(0, 0, 720, 875)}}},
        {A::rightHalf, M::off, kU, {{Rect(720, 0, 720, 875)}, {Rect(720, 0, 720, 875)}}},
        {A::centerHalf,
         M::cycleSizes,
         kU,
         {{Rect(360, 0, 720, 875), S::centerVerticalHalf},
          {Rect(240, 0, 960, 875), S::centerVerticalHalf},
          {Rect(480, 0, 480, 875), S::centerVerticalHalf}}},
        {A::firstThird,
         M::cycleSizes,
         kU,
         {{Rect(0, 0, 480, 875), S::leftThird},
          {Rect(480, 0, 480, 875), S::centerVerticalThird},
          {Rect(960, 0, 480, 875), S::rightThird},
          {Rect(0, 0, 480, 875), S::leftThird}}},
        // Thirds step on under acrossDisplays too, but not when repeats are off.
        {A::lastThird,
         M::acrossDisplays,
         kU,
         {{Rect(960, 0, 480, 875), S::rightThird},
          {Rect(480, 0, 480, 875), S::centerVerticalThird},
          {Rect(0, 0, 480, 875), S::leftThird},
          {Rect(960, 0, 480, 875), S::rightThird}}},
        {A::firstThird, M::off, kU, {{Rect(0, 0, 480, 875), S::leftThird}, {Rect(0, 0, 480, 875), S::leftThird}}},
        {A::firstTwoThirds,
         M::cycleSizes,
         kU,
         {{Rect(0, 0, 960, 875), S::leftTwoThirds},
          {Rect(480, 0, 960, 875), S::rightTwoThirds},
          {Rect(0, 0, 960, 875), S::leftTwoThirds}}},
        {A::firstFourth,
         M::cycleSizes,
         kU,
         {{Rect(0, 0, 360, 875), S::leftFourth},
          {Rect(360, 0, 360, 875), S::centerLeftFourth},
          {Rect(720, 0, 360, 875), S::centerRightFourth},
          {Rect(1080, 0, 360, 875), S::rightFourth},
          {Rect(0, 0, 360, 875), S::leftFourth}}},
        {A::lastFourth,
         M::cycleSizes,
         kU,
         {{Rect(1080, 0, 360, 875), S::rightFourth},
          {Rect(720, 0, 360, 875), S::centerRightFourth},
          {Rect(360, 0, 360, 875), S::centerLeftFourth},
          {Rect(0, 0, 360, 875), S::leftFourth},
          {Rect(1080, 0, 360, 875), S::rightFourth}}},
        {A::secondFourth,
         M::cycleSizes,
         kU,
         {{Rect(360, 0, 360, 875), S::centerLeftFourth},
          {Rect(360, 0, 1080, 875), S::rightThreeFourths},
          {Rect(360, 0, 720, 875), S::centerVerticalHalf},
          {Rect(360, 0, 360, 875), S::centerLeftFourth}}},
        {A::secondFourth,
         M::cycleSizes,
         portrait,
         {{Rect(0, 709, 900, 353), S::centerTopFourth},
          {Rect(0, 0, 900, 1061), S::bottomThreeFourths},
          {Rect(0, 354, 900, 708), S::centerHorizontalHalf}}},
        {A::thirdFourth,
         M::cycleSizes,
         kU,
         {{Rect(720, 0, 360, 875), S::centerRightFourth},
          {Rect(0, 0, 1080, 875), S::leftThreeFourths},
          {Rect(360, 0, 720, 875), S::centerVerticalHalf},
          {Rect(720, 0, 360, 875), S::centerRightFourth}}},
        {A::firstThreeFourths,
         M::cycleSizes,
         kU,
         {{Rect(0, 0, 1080, 875), S::leftThreeFourths},
          {Rect(360, 0, 1080, 875), S::rightThreeFourths},
          {Rect(0, 0, 1080, 875), S::leftThreeFourths}}},
        {A::firstThreeFourths,
         M::off,
         kU,
         {{Rect(0, 0, 1080, 875), S::leftThreeFourths}, {Rect(0, 0, 1080, 875), S::leftThreeFourths}}},
        {A::topLeftSixth,
         M::cycleSizes,
         sixths,
         {{Rect(0, 439, 480, 438), S::topLeftSixthLandscape},
          {Rect(480, 439, 480, 438), S::topCenterSixthLandscape},
          {Rect(961, 439, 480, 438), S::topRightSixthLandscape},
          {Rect(0, 0, 480, 438), S::bottomLeftSixthLandscape},
          {Rect(480, 0, 480, 438), S::bottomCenterSixthLandscape},
          {Rect(961, 0, 480, 438), S::bottomRightSixthLandscape},
          {Rect(0, 439, 480, 438), S::topLeftSixthLandscape}}},
        {A::topRightSixth,
         M::cycleSizes,
         sixths,
         {{Rect(961, 439, 480, 438), S::topRightSixthLandscape},
          {Rect(480, 439, 480, 438), S::topCenterSixthLandscape},
          {Rect(0, 439, 480, 438), S::topLeftSixthLandscape},
          {Rect(961, 0, 480, 438), S::bottomRightSixthLandscape}}},
        {A::topLeftSixth,
         M::cycleSizes,
         Rect(0, 0, 901, 1415),
         {{Rect(0, 944, 450, 471), S::topLeftSixthPortrait},
          {Rect(450, 944, 450, 471), S::topRightSixthPortrait},
          {Rect(0, 471, 450, 471), S::leftCenterSixthPortrait},
          {Rect(450, 471, 450, 471), S::rightCenterSixthPortrait},
          {Rect(0, 0, 450, 471), S::bottomLeftSixthPortrait},
          {Rect(451, 0, 450, 471), S::bottomRightSixthPortrait},
          {Rect(0, 944, 450, 471), S::topLeftSixthPortrait}}},
        {A::topCenterSixth,
         M::cycleSizes,
         sixths,
         {{Rect(480, 439, 480, 438), S::topCenterSixthLandscape},
          {Rect(481, 439, 960, 438), S::topRightTwoSixthsLandscape},
          {Rect(0, 439, 960, 438), S::topLeftTwoSixthsLandscape},
          {Rect(480, 439, 480, 438), S::topCenterSixthLandscape}}},
        {A::topCenterSixth,
         M::cycleSizes,
         Rect(0, 0, 901, 1415),
         {{Rect(0, 471, 450, 471), S::leftCenterSixthPortrait},
          {Rect(0, 0, 450, 943), S::bottomLeftTwoSixthsPortrait},
          {Rect(0, 472, 450, 943), S::topLeftTwoSixthsPortrait}}},
        {A::bottomCenterSixth,
         M::cycleSizes,
         sixths,
         {{Rect(480, 0, 480, 438), S::bottomCenterSixthLandscape},
          {Rect(481, 0, 960, 438), S::bottomRightTwoSixthsLandscape},
          {Rect(0, 0, 960, 438), S::bottomLeftTwoSixthsLandscape},
          {Rect(480, 0, 480, 438), S::bottomCenterSixthLandscape}}},
        {A::bottomCenterSixth,
         M::cycleSizes,
         Rect(0, 0, 901, 1415),
         {{Rect(450, 471, 450, 471), S::rightCenterSixthPortrait},
          {Rect(451, 0, 450, 943), S::bottomRightTwoSixthsPortrait},
          {Rect(451, 472, 450, 943), S::topRightTwoSixthsPortrait},
          {Rect(450, 471, 450, 471), S::rightCenterSixthPortrait}}},
    };
    for (const Case& c : cases) {
        // A new Desk per row gives an empty history, so a cycle cannot continue from the row
        // before. The starting frame matches none of the expected places.
        Desk desk{{screenAt(c.u)}, Rect(100, 100, 600, 400), settings(c.mode)};
        // Presses within a row share one Desk, so a wrong step can make the later ones of the same
        // row fail too.
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto result = desk.press(c.action);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->rect, c.steps[i].rect) << c.action << " " << c.mode << " press " << i + 1;
            EXPECT_EQ(result->subAction, c.steps[i].sub) << c.action << " " << c.mode << " press " << i + 1;
        }
    }
}

TEST(SnapCalculatorTest, CyclesContinueFromWhereAnotherActionPutTheWindow) {
    // One Desk serves the whole test, since every expectation depends on the sub-action the press
    // before it left behind.
    Desk desk{{screenAt(kU)}, Rect(100, 100, 600, 400)};
    // The last-third press that landed on the left third leads firstThird on to the centre.
    desk.press(A::lastThird);
    desk.press(A::lastThird);
    EXPECT_EQ(desk.press(A::lastThird)->subAction, S::leftThird);
    // Starting afresh would give the left third, where the window already is, and the press would
    // seem to do nothing.
    EXPECT_EQ(desk.press(A::firstThird)->subAction, S::centerVerticalThird);
    // Two-thirds toggles on the sub-action alone, whichever action put it there.
    EXPECT_EQ(desk.press(A::firstTwoThirds)->subAction, S::leftTwoThirds);
    // From the left two thirds the toggle gives the right ones, which is also where lastTwoThirds
    // starts by itself. The next line tells the two apart: the same action now goes to the left.
    EXPECT_EQ(desk.press(A::lastTwoThirds)->subAction, S::rightTwoThirds);
    EXPECT_EQ(desk.press(A::lastTwoThirds)->subAction, S::leftTwoThirds);
    // A corner sixth continues from its own cell reached by another action.
    desk.press(A::topRightSixth);
    desk.press(A::topRightSixth);
    // The three presses walk the top row from right to left, which leaves the window in the first
    // cell of topLeftSixth.
    EXPECT_EQ(desk.press(A::topRightSixth)->subAction, S::topLeftSixthLandscape);
    // topLeftSixth finds the window in its own cell, so it moves on to the next cell instead of
    // placing it there again.
    EXPECT_EQ(desk.press(A::topLeftSixth)->subAction, S::topCenterSixthLandscape);
}

// Three screens side by side: C, A, B from left to right, listed A, B, C.
struct ThreeScreens : ::testing::Test {
    const Rect a{0, 0, 1440, 875};
    const Rect b{1440, 0, 1440, 875};
    const Rect c{-1440, 0, 1440, 875};
    // Expected screen indexes are positions in this list: A is 0, B is 1 and C is 2, although C is
    // leftmost. Because the two orders end on different screens, a walk that followed the list
    // would stop at C, not at B.
    std::vector<SnapScreen> screens{screenAt(a, "A"), screenAt(b, "B"), screenAt(c, "C")};

    // The window starts 100 points inside the given screen. press() names no screen, so the
    // calculator has to find it from this frame.
    Desk deskOn(const Rect& screen, M mode) {
        return Desk{screens, Rect(screen.minX() + 100, 100, 600, 400), settings(mode)};
    }
    // Holds for this fixture's screens, which are all 1440 by 875 with y at 0, and for a gap of 0.
    static Rect rightHalfOf(const Rect& u) { return Rect(u.minX() + 720, 0, 720, 875); }
    static Rect leftHalfOf(const Rect& u) { return Rect(u.minX(), 0, 720, 875); }
};

// Six presses of the same action visit both halves of all three screens. Crossing to the right
// arrives on the near, left half, so each screen takes two presses.
TEST_F(ThreeScreens, RightHalfWalksAcrossAndWrapsUnderAcrossDisplays) {
    Desk desk = deskOn(c, M::acrossDisplays);
    struct Step {
        Rect rect;
        int screen;
        // The action of the half where the window arrives. It is also what the history stores,
        // which is why the press after a crossing fills the right half of the same screen and does
        // not cross again.
        A reported;
    };
    // From B the walk wraps to C, the leftmost screen. The last step leaves the window on C's left
    // half, so one more press would give the first step again.
    const Step steps[] = {
        {rightHalfOf(c), 2, A::rightHalf}, {leftHalfOf(a), 0, A::leftHalf},   {rightHalfOf(a), 0, A::rightHalf},
        {leftHalfOf(b), 1, A::leftHalf},   {rightHalfOf(b), 1, A::rightHalf}, {leftHalfOf(c), 2, A::leftHalf},
    };
    for (const Step& step : steps) {
        const auto result = desk.press(A::rightHalf);
        EXPECT_EQ(result->rect, step.rect);
        EXPECT_EQ(result->screenIndex, step.screen);
        EXPECT_EQ(result->action, step.reported);
        EXPECT_EQ(result->bounds, screens[step.screen].frame);
    }
}

TEST_F(ThreeScreens, AcrossAndCycleStopsAtTheEndOfTheRowAndCyclesThere) {
    Desk desk = deskOn(a, M::acrossAndCycle);
    // The window is not on a half yet, so the first press stays on A; crossing needs a repeat.
    EXPECT_EQ(desk.press(A::rightHalf)->rect, rightHalfOf(a));
    EXPECT_EQ(desk.press(A::rightHalf)->rect, leftHalfOf(b));
    EXPECT_EQ(desk.press(A::rightHalf)->rect, rightHalfOf(b));
    // B is the last in reading order: sizes cycle on B instead of wrapping to C.
    for (const Rect& r : {Rect(1920, 0, 960, 875), Rect(2400, 0, 480, 875), rightHalfOf(b)}) {
        const auto result = desk.press(A::rightHalf);
        EXPECT_EQ(result->rect, r);
        EXPECT_EQ(result->screenIndex, 1);
        EXPECT_EQ(result->action, A::rightHalf);
    }
    // Walking back left: from B to A, then from A to C, then C cycles.
    EXPECT_EQ(desk.press(A::leftHalf)->rect, leftHalfOf(b));
    EXPECT_EQ(desk.press(A::leftHalf)->rect, rightHalfOf(a));
    EXPECT_EQ(desk.press(A::leftHalf)->rect, leftHalfOf(a));
    EXPECT_EQ(desk.press(A::leftHalf)->rect, rightHalfOf(c));
    EXPECT_EQ(desk.press(A::leftHalf)->rect, leftHalfOf(c));
    // C is the first in reading order, so there is no screen to go on to and the width grows to
    // two thirds at the left edge.
    EXPECT_EQ(desk.press(A::leftHalf)->rect, Rect(-1440, 0, 960, 875));
}

// Starts on B, which has A as a neighbour and from which acrossDisplays would wrap to C, so
// staying put follows from the mode and not from a lack of screens.
TEST_F(ThreeScreens, CycleSizesAndOffNeverLeaveTheScreen) {
    Desk cycling = deskOn(b, M::cycleSizes);
    EXPECT_EQ(cycling.press(A::rightHalf)->rect, rightHalfOf(b));
    EXPECT_EQ(cycling.press(A::rightHalf)->rect, Rect(1920, 0, 960, 875));
    EXPECT_EQ(cycling.press(A::rightHalf)->rect, Rect(2400, 0, 480, 875));
    // A separate Desk, so that no press count from the cycling run carries over.
    Desk off = deskOn(b, M::off);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(off.press(A::rightHalf)->rect, rightHalfOf(b));
}

TEST_F(ThreeScreens, MovesGoOnToTheNextScreenOnlyWhenRepeatsTraverse) {
    Desk desk = deskOn(c, M::acrossDisplays);
    EXPECT_EQ(desk.press(A::moveLeft)->rect, Rect(-1440, 238, 600, 400));
    // C is leftmost: wraps to B, arriving at its right edge as moveRight.
    const auto wrapped = desk.press(A::moveLeft);
    // B ends at x = 2880, so a 600-point window at its right edge starts at 2280. It arrives on
    // the side it would have come in from.
    EXPECT_EQ(wrapped->rect, Rect(2280, 238, 600, 400));
    EXPECT_EQ(wrapped->screenIndex, 1);
    // Reported as the opposite move because the window now stands at the right edge; moveLeft
    // pressed again is then a first press on B.
    EXPECT_EQ(wrapped->action, A::moveRight);
    // The window stands still under cycleSizes.
    Desk still = deskOn(c, M::cycleSizes);
    still.press(A::moveLeft);
    EXPECT_EQ(still.press(A::moveLeft)->rect, Rect(-1440, 238, 600, 400));
    // moveUp never leaves its screen.
    Desk up = deskOn(a, M::acrossAndCycle);
    up.press(A::moveUp);
    EXPECT_EQ(up.press(A::moveUp)->screenIndex, 0);
}

TEST_F(ThreeScreens, DisplayMoves) {
    // Display moves cross even under cycleSizes. The window is centred on the target at its own
    // size, x = 1440 + (1440 - 600) / 2 = 1860, and the gap of 10 does not shift it.
    SnapRequest r = request(A::nextDisplay, Rect(100, 100, 600, 400), screens, settings(M::cycleSizes, 10));
    auto result = SnapCalculator::calculate(r);
    EXPECT_EQ(result->rect, Rect(1860, 238, 600, 400));
    EXPECT_EQ(result->screenIndex, 1);
    EXPECT_EQ(result->action, A::nextDisplay);
    r.action = A::previousDisplay;
    EXPECT_EQ(SnapCalculator::calculate(r)->screenIndex, 2);
    // From B, the next display wraps to C.
    r.action = A::nextDisplay;
    // Puts the window on B; the request names no screen, so its frame alone decides where the move
    // starts.
    r.window = Rect(1500, 100, 600, 400);
    EXPECT_EQ(SnapCalculator::calculate(r)->screenIndex, 2);

    // A maximised window arrives maximised, with the maximise gap.
    r.window = Rect(10, 10, 1420, 855);
    // The record, not the size of the window, is what marks it as maximised here: 1420 by 855
    // would fit on B as it is.
    r.last = SnapRecord{A::maximize, std::nullopt, r.window, 1};
    result = SnapCalculator::calculate(r);
    EXPECT_EQ(result->rect, Rect(1450, 10, 1420, 855));
    // Reporting maximize instead of nextDisplay lets a following display move see a maximised
    // window again.
    EXPECT_EQ(result->action, A::maximize);

    // Larger than the target both ways: maximised too.
    r.last.reset();
    r.window = Rect(0, 0, 1500, 1000);
    EXPECT_EQ(SnapCalculator::calculate(r)->action, A::maximize);
}

TEST(SnapCalculatorTest, OneScreenNeverMovesAcross) {
    Desk desk{{screenAt(kU)}, Rect(100, 100, 600, 400), settings(M::acrossDisplays)};
    EXPECT_EQ(desk.press(A::rightHalf)->rect, Rect(720, 0, 720, 875));
    // With no other screen the repeat leaves the half alone. acrossDisplays does not fall back to
    // cycling sizes, unlike acrossAndCycle at the end of this test.
    EXPECT_EQ(desk.press(A::rightHalf)->rect, Rect(720, 0, 720, 875));
    // With a single screen there is no target, so the result is empty and press() leaves the
    // window where it was.
    EXPECT_EQ(desk.press(A::nextDisplay), std::nullopt);
    desk.window = Rect(100, 100, 600, 400);
    EXPECT_EQ(desk.press(A::moveRight)->rect, Rect(840, 238, 600, 400));
    EXPECT_EQ(desk.press(A::moveRight)->rect, Rect(840, 238, 600, 400));
    // Across-and-cycle on one screen cycles the half.
    Desk both{{screenAt(kU)}, Rect(100, 100, 600, 400), settings(M::acrossAndCycle)};
    both.press(A::leftHalf);
    EXPECT_EQ(both.press(A::leftHalf)->rect, Rect(0, 0, 960, 875));
}

// With a gap of 10, leftHalf loses 10 at the frame and 5 at the middle: 720 - 15 = 705. rightHalf
// starts at 720 + 5 = 725, so the two windows end up exactly 10 apart.
TEST(SnapCalculatorTest, GapsAreWholeAtTheFrameAndHalfAtSharedEdges) {
    struct Case {
        A action;
        Rect window;
        Rect calculated;
    };
    const Rect w(100, 100, 600, 400);
    // The centre third has shared edges on both sides, so its width is 480 - 5 - 5 = 470.
    // Maximising one direction applies the gap in that direction alone. Moves and almostMaximize
    // take no gap. The oversized centre window becomes a maximise and takes that gap.
    const Case cases[] = {
        {A::leftHalf, w, Rect(10, 10, 705, 855)},        {A::rightHalf, w, Rect(725, 10, 705, 855)},
        {A::topLeft, w, Rect(10, 443, 705, 422)},        {A::maximize, w, Rect(10, 10, 1420, 855)},
        {A::maximizeHeight, w, Rect(100, 10, 600, 855)}, {A::maximizeWidth, w, Rect(10, 100, 1420, 400)},
        {A::centerThird, w, Rect(485, 10, 470, 855)},    {A::moveLeft, w, Rect(0, 238, 600, 400)},
        {A::almostMaximize, w, Rect(72, 44, 1296, 788)}, {A::center, Rect(0, 0, 1500, 1000), Rect(10, 10, 1420, 855)},
    };
    for (const Case& c : cases) {
        const auto result =
            SnapCalculator::calculate(request(c.action, c.window, {screenAt(kU)}, settings(M::cycleSizes, 10)));
        // The place before limits and fitting. It equals rect in these rows because nothing has to
        // be adjusted afterwards.
        EXPECT_EQ(result->calculated, c.calculated) << c.action;
        EXPECT_EQ(result->rect, c.calculated) << c.action;
    }
}

TEST(SnapCalculatorTest, NoResultWhenTheGapsLeaveNoRoom) {
    // A 30-point-wide fourth cannot hold two 24-point gaps: none, and never a
    // frame with an infinite origin.
    const std::vector<SnapScreen> tiny{screenAt(Rect(0, 0, 120, 100))};
    EXPECT_EQ(SnapCalculator::calculate(request(A::firstFourth, kU, tiny, settings(M::off, 24))), std::nullopt);
    // The same fourth with a smaller gap still has room: 30 - 10 - 5 = 15 wide and 100 - 20 = 80
    // high.
    EXPECT_EQ(SnapCalculator::calculate(request(A::firstFourth, kU, tiny, settings(M::off, 10)))->rect,
              Rect(10, 10, 15, 80));
}

TEST(SnapCalculatorTest, NoResultForBadInput) {
    const Rect w(100, 100, 600, 400);
    EXPECT_EQ(SnapCalculator::calculate(request(A::leftHalf, w, {})), std::nullopt);
    EXPECT_EQ(SnapCalculator::calculate(request(A::leftHalf, Rect::null(), {screenAt(kU)})), std::nullopt);
    // Restore needs a restore rectangle, and request() leaves it empty.
    EXPECT_EQ(SnapCalculator::calculate(request(A::restore, w, {screenAt(kU)})), std::nullopt);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // maximizeHeight keeps the window's x, so a NaN there would otherwise reach the result.
    EXPECT_EQ(SnapCalculator::calculate(request(A::maximizeHeight, Rect(nan, 0, 600, 400), {screenAt(kU)})),
              std::nullopt);
    // A NaN gap is treated differently from a NaN frame: the placement still happens, as if the
    // gap were 0.
    EXPECT_EQ(SnapCalculator::calculate(request(A::leftHalf, w, {screenAt(kU)}, settings(M::off, nan)))->rect,
              Rect(0, 0, 720, 875));
}

TEST(SnapCalculatorTest, ScreenChoice) {
    const std::vector<SnapScreen> one{screenAt(kU)};
    // Indexes past the end and below zero both end up at the one screen, even though the window
    // lies outside it.
    for (int index : {7, -3}) {
        SnapRequest r = request(A::leftHalf, Rect(5000, 5000, 100, 100), one);
        r.screenIndex = index;
        EXPECT_EQ(SnapCalculator::calculate(r)->screenIndex, 0) << index;
    }
    const std::vector<SnapScreen> two{screenAt(kU), screenAt(Rect(1440, 0, 1000, 800))};
    SnapRequest r = request(A::maximize, Rect(5000, 5000, 100, 100), two);
    // The window touches neither screen and no index is given, so the first in the list is used.
    EXPECT_EQ(SnapCalculator::calculate(r)->screenIndex, 0);
    r.window = Rect(2000, 100, 100, 100);
    EXPECT_EQ(SnapCalculator::calculate(r)->rect, Rect(1440, 0, 1000, 800));
    // A valid index takes precedence over the frame, which still lies on the second screen.
    r.screenIndex = 0;
    EXPECT_EQ(SnapCalculator::calculate(r)->rect, kU);
}

TEST(SnapCalculatorTest, RestoreGoesBackWhereverThatIs) {
    const std::vector<SnapScreen> two{screenAt(kU), screenAt(Rect(1440, 0, 1000, 800))};
    SnapRequest r = request(A::restore, Rect(0, 0, 720, 875), two, settings(M::cycleSizes, 10));
    // Lies on the second screen while the window is on the first, so the expected index 1 and
    // bounds can only come from this rectangle.
    r.restoreRect = Rect(1500, 100, 300, 200);
    // The minimum, the fixed size and the gap of 10 would each change an ordinary placement. The
    // expected rectangle is the stored one untouched, 300 by 200.
    r.limits = SizeLimits::minimumOf(900, 900);
    r.resizable = false;
    const auto result = SnapCalculator::calculate(r);
    EXPECT_EQ(result, (SnapResult{Rect(1500, 100, 300, 200), Rect(1500, 100, 300, 200), 1, A::restore, std::nullopt,
                                  Rect(1440, 0, 1000, 800)}));
    EXPECT_EQ(result->title(), "Restore");
}

TEST(SnapCalculatorTest, Footprint) {
    const std::vector<SnapScreen> two{screenAt(kU), screenAt(Rect(1440, 0, 1440, 875))};
    const Rect w(1500, 100, 600, 400);
    // Restore has no place of its own to show, so there is no footprint.
    EXPECT_EQ(SnapCalculator::footprint(A::restore, w, two, 1, std::nullopt, true, settings()), std::nullopt);
    const auto half =
        SnapCalculator::footprint(A::rightHalf, w, two, 0, std::nullopt, true, settings(M::acrossDisplays));
    EXPECT_EQ(half->rect, Rect(720, 0, 720, 875));
    EXPECT_EQ(half->screenIndex, 0);
}

TEST(SnapCalculatorTest, WindowsThatCannotResizeKeepTheirSizeInThePlace) {
    struct Case {
        A action;
        Rect window;
        Rect rect;
    };
    // The window is centred in the cell: (720 - 600) / 2 = 60, and 237.5 rounds to 238. A size
    // within half a point of the cell counts as a match and takes the cell's size, so 720.5
    // becomes 720 while 720.6 is kept. larger cannot change anything here and returns the frame as
    // it was.
    const Case cases[] = {
        {A::leftHalf, Rect(900, 100, 600, 400), Rect(60, 238, 600, 400)},
        {A::leftHalf, Rect(900, 100, 601, 401), Rect(60, 237, 601, 401)},
        {A::leftHalf, Rect(900, 100, 720.5, 875), Rect(0, 0, 720, 875)},
        {A::leftHalf, Rect(900, 100, 720.6, 875), Rect(0, 0, 720.6, 875)},
        // Actions that never resize are not affected.
        {A::moveLeft, Rect(900, 100, 600, 400), Rect(0, 238, 600, 400)},
        {A::larger, Rect(100, 100, 600, 400), Rect(100, 100, 600, 400)},
    };
    for (const Case& c : cases) {
        SnapRequest r = request(c.action, c.window, {screenAt(kU)});
        r.resizable = false;
        EXPECT_EQ(SnapCalculator::calculate(r)->rect, c.rect) << c.action << " " << c.window;
    }
}

TEST(SnapCalculatorTest, LargerAndSmaller) {
    struct Case {
        A action;
        Rect window;
        double gap;
        Rect rect;
        // Comes last so that rows can leave it out and use the normal step.
        double step = 30;
    };
    // The step is split over both sides: 600 becomes 630 and x moves by 15. A side at or near the
    // frame's edge is held there, or at the gap: touching the right edge gives 1440 - 630 = 810. A
    // window of full width keeps it and changes height alone, but one that fills the frame both
    // ways shrinks both ways. Windows of 380 by 300 and 400 by 230 are not made smaller at all. A
    // step of 0 acts as 30; with 31, x becomes 115.5, rounded to 116.
    const Case cases[] = {
        {A::larger, Rect(100, 100, 600, 400), 0, Rect(85, 85, 630, 430)},
        {A::smaller, Rect(100, 100, 600, 400), 0, Rect(115, 115, 570, 370)},
        {A::larger, Rect(0, 100, 600, 400), 0, Rect(0, 85, 630, 430)},
        {A::larger, Rect(0, 100, 600, 400), 10, Rect(10, 85, 630, 430)},
        {A::larger, Rect(4, 100, 600, 400), 0, Rect(0, 85, 630, 430)},
        {A::larger, Rect(6, 100, 600, 400), 0, Rect(0, 85, 630, 430)},
        {A::larger, Rect(840, 100, 600, 400), 0, Rect(810, 85, 630, 430)},
        {A::larger, Rect(840, 100, 600, 400), 10, Rect(800, 85, 630, 430)},
        {A::larger, Rect(0, 100, 1440, 400), 0, Rect(0, 85, 1440, 430)},
        {A::smaller, Rect(0, 100, 1440, 400), 0, Rect(0, 115, 1440, 370)},
        {A::larger, Rect(0, 100, 1440, 400), 10, Rect(10, 85, 1420, 430)},
        {A::smaller, Rect(0, 100, 1440, 400), 10, Rect(10, 115, 1420, 370)},
        {A::smaller, kU, 0, Rect(15, 15, 1410, 845)},
        {A::smaller, kU, 10, Rect(15, 15, 1410, 845)},
        {A::larger, kU, 0, kU},
        {A::larger, kU, 10, Rect(10, 10, 1420, 855)},
        // Touching the top keeps the top; the height is capped at the frame's.
        {A::larger, Rect(100, 475, 600, 400), 0, Rect(85, 445, 630, 430)},
        {A::larger, Rect(100, 0, 600, 875), 0, Rect(85, 0, 630, 875)},
        {A::smaller, Rect(100, 100, 380, 300), 0, Rect(100, 100, 380, 300)},
        {A::smaller, Rect(100, 100, 400, 230), 0, Rect(100, 100, 400, 230)},
        {A::smaller, Rect(100, 100, 600, 400), 0, Rect(115, 115, 570, 370), 0},
        {A::smaller, Rect(100, 100, 600, 400), 0, Rect(116, 116, 569, 369), 31},
    };
    for (const Case& c : cases) {
        SnapSettings s = settings(M::cycleSizes, c.gap);
        s.sizeStep = c.step;
        const auto result = SnapCalculator::calculate(request(c.action, c.window, {screenAt(kU)}, s));
        EXPECT_EQ(result->rect, c.rect) << c.action << " " << c.window << " gap " << c.gap;
        EXPECT_EQ(result->subAction, std::nullopt);
    }
}

TEST(SnapCalculatorTest, FitToLimitsAndBounds) {
    struct Case {
        Rect rect;
        std::optional<SizeLimits> limits;
        double gap;
        Rect fitted;
    };
    // A changed size stays centred on the rectangle, then moves back into the frame. In the third
    // row the centre is 1077.5, so 800 points would end at 1477.5; the right edge less the gap
    // allows 1430, hence x = 630. A minimum larger than the frame is honoured and starts at 0. The
    // last two rows show that the gap counts at the right and top (1440 - 10 - 100 = 1330), while
    // at the left and bottom the limit is 0.
    const Case cases[] = {
        {Rect(0, 0, 720, 875), SizeLimits::minimumOf(2000, 1000), 0, Rect(0, 0, 2000, 1000)},
        {kU, SizeLimits{Size(300, 200), Size(1000, 700)}, 0, Rect(220, 88, 1000, 700)},
        {Rect(725, 10, 705, 855), SizeLimits{Size(800, 0), Size(1000, 700)}, 10, Rect(630, 88, 800, 700)},
        // The maximum wins over the minimum; 0 bounds nothing.
        {Rect(0, 0, 720, 875), SizeLimits{Size(800, 900), Size(600, 0)}, 0, Rect(60, 0, 600, 900)},
        {Rect(-20, -20, 100, 100), std::nullopt, 10, Rect(0, 0, 100, 100)},
        {Rect(1400, 800, 100, 100), std::nullopt, 10, Rect(1330, 765, 100, 100)},
    };
    for (const Case& c : cases) {
        // The 10 by 10 window must not affect these results, because its size is used only when
        // keepsSize is true.
        EXPECT_EQ(SnapCalculator::fit(c.rect, Rect(0, 0, 10, 10), c.limits, false, kU, c.gap), c.fitted) << c.rect;
    }
    // keepsSize takes the window's size, limits still apply.
    EXPECT_EQ(
        SnapCalculator::fit(Rect(0, 0, 720, 875), Rect(900, 0, 300, 200), SizeLimits::minimumOf(400, 0), true, kU, 0),
        Rect(160, 338, 400, 200));
}

TEST(SnapCalculatorTest, LimitsInTheRequest) {
    SnapRequest r = request(A::rightHalf, Rect(100, 100, 600, 400), {screenAt(kU)}, settings(M::cycleSizes, 10));
    r.limits = SizeLimits{Size(800, 0), Size(1000, 700)};
    const auto result = SnapCalculator::calculate(r);
    // calculated keeps the plain place with its gaps, before the limits; rect holds what is left
    // after them. The numbers are those of the third row in the fit test.
    EXPECT_EQ(result->calculated, Rect(725, 10, 705, 855));
    EXPECT_EQ(result->rect, Rect(630, 88, 800, 700));
}

TEST(SnapCalculatorTest, CentreIgnoresTheStageStripAndOtherActionsDoNot) {
    SnapScreen s = screenAt(kU);
    // The strip takes 190 points from the left: maximize starts at x = 190 and is 1440 - 190 =
    // 1250 wide.
    s.stage = StageStrip{StageStrip::Side::left, 190};
    const auto centred = SnapCalculator::calculate(request(A::center, Rect(100, 100, 600, 400), {s}));
    EXPECT_EQ(centred->rect, Rect(420, 238, 600, 400));
    // The bounds of a centred window are the full frame as well, not the area beside the strip.
    EXPECT_EQ(centred->bounds, kU);
    const auto maximised = SnapCalculator::calculate(request(A::maximize, Rect(100, 100, 600, 400), {s}));
    EXPECT_EQ(maximised->rect, Rect(190, 0, 1250, 875));
}

}  // namespace
}  // namespace pellucor
