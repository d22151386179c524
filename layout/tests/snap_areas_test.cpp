/*
 * Checks how a pointer position during a drag becomes a snap area: a screen index, an edge or
 * corner, and the window action to apply. SnapAreas::area() goes through the screens in order,
 * picks the landscape or portrait layout by the screen's shape, finds the band the pointer is in
 * and looks up the choice for it. Compound choices also depend on the previous area, so the same
 * point can give different actions along different paths. The tests therefore check single points
 * first, then single steps with a given previous action, and then whole drags where each result
 * feeds the next step.
 */
#include "layout/snap_areas.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pellucor {
namespace {

using A = WindowAction;
using C = SnapAreaChoice;
using D = SnapDirectional;

SnapScreen screen(Rect frame) { return SnapScreen{"S", frame, frame, std::nullopt, std::nullopt, std::nullopt}; }

const std::vector<SnapScreen> kOne{screen(Rect(0, 0, 1920, 1080))};

// Changes one area of the default layout, so the other edges and corners keep their usual
// behaviour in a test.
SnapAreaLayout landscapeWith(D d, C choice) {
    SnapAreaLayout layout = SnapAreaLayout::landscape();
    layout.setChoice(d, choice);
    return layout;
}

std::optional<SnapArea> hit(Point p, std::optional<A> previous = std::nullopt,
                            const SnapAreaLayout& landscape = SnapAreaLayout::landscape(),
                            const std::vector<SnapScreen>& screens = kOne) {
    std::optional<SnapArea> prev;
    // The previous area is given as screen 0 and the top edge even in tests of the bottom edge, so
    // those expectations rest on the previous action alone.
    if (previous) prev = SnapArea{0, D::top, *previous};
    return SnapAreas::area(screens, landscape, SnapAreaLayout::portrait(), prev, SnapMargins::standard(), p);
}

TEST(SnapAreas, BandsOnALandscapeScreenWithTheDefaultLayout) {
    struct Case {
        Point p;
        std::optional<SnapArea> area;
    };
    auto at = [](D d, A a) { return std::optional<SnapArea>(SnapArea{0, d, a}); };
    // With the standard margins an edge band is 5 points deep and a corner reaches 5 + 20 = 25
    // points along both sides, hence y = 1055 on a height of 1080. Along a side edge the outer 5 +
    // 145 = 150 points at each end give the top or bottom half: y = 150 is still bottomHalf, 929
    // is leftHalf and 931 is topHalf. Points off the screen find nothing.
    const Case cases[] = {
        {{10, 1070}, at(D::topLeft, A::topLeft)},
        {{24.9, 1056}, at(D::topLeft, A::topLeft)},
        {{24.9, 1055}, at(D::topLeft, A::topLeft)},  // corner bound along y counts in
        {{25, 1070}, std::nullopt},                  // x bound of the corner does not
        {{25, 1078}, at(D::top, A::maximize)},
        {{3, 540}, at(D::left, A::leftHalf)},
        {{3, 140}, at(D::left, A::bottomHalf)},
        {{3, 150}, at(D::left, A::bottomHalf)},
        {{3, 931}, at(D::left, A::topHalf)},
        {{3, 929}, at(D::left, A::leftHalf)},
        {{4.9, 540}, at(D::left, A::leftHalf)},
        {{5, 540}, std::nullopt},
        {{1916, 540}, at(D::right, A::rightHalf)},
        {{1900, 10}, at(D::bottomRight, A::bottomRight)},
        {{10, 25}, at(D::bottomLeft, A::bottomLeft)},
        {{960, 1078}, at(D::top, A::maximize)},
        {{960, 1075}, std::nullopt},
        {{960, 1}, at(D::bottom, A::centerThird)},
        {{960, 540}, std::nullopt},
        {{-1, 540}, std::nullopt},
        {{960, 1080.5}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit(c.p), c.area) << c.p.x << ", " << c.p.y;
}

TEST(SnapAreas, PointerPathsThroughCompoundAreas) {
    // Each step stands alone: previous is given by hand and not taken from the step before it.
    struct Step {
        Point p;
        std::optional<A> previous;
        A action;
    };
    struct Path {
        const char* name;
        D directional;
        CompoundSnapArea area;
        std::vector<Step> steps;
    };
    // Thirds of 1920 are 640 wide: 640 still belongs to the first and 1280 to the middle one. The
    // middle third widens to two thirds when the drag came from a side third. Sixths need a corner
    // or another sixth as the previous action; otherwise the top falls back to maximize and the
    // bottom to thirds. Fourths are 480 wide, so 700 lies in the second: firstThreeFourths after
    // firstFourth, secondFourth with no previous action.
    const Path paths[] = {
        {"thirds along the bottom",
         D::bottom,
         CompoundSnapArea::thirds,
         {{{300, 2}, std::nullopt, A::firstThird},
          {{900, 2}, A::firstThird, A::firstTwoThirds},
          {{900, 2}, std::nullopt, A::centerThird},
          {{900, 2}, A::centerTwoThirds, A::centerThird},
          {{1000, 2}, A::lastThird, A::lastTwoThirds},
          {{1700, 2}, std::nullopt, A::lastThird},
          {{640, 2}, A::lastThird, A::firstThird},
          {{1280, 2}, A::firstTwoThirds, A::firstTwoThirds},
          {{1281, 2}, A::firstTwoThirds, A::lastThird}}},
        {"from a top corner along the top edge",
         D::top,
         CompoundSnapArea::topSixths,
         {{{300, 1079}, std::nullopt, A::maximize},
          {{300, 1079}, A::topLeft, A::topLeftSixth},
          {{900, 1079}, A::topLeftSixth, A::topCenterSixth},
          {{1700, 1079}, A::topCenterSixth, A::topRightSixth},
          {{300, 1079}, A::topRightSixth, A::topCenterSixth},
          {{900, 1079}, A::maximize, A::maximize},
          {{1700, 1079}, A::topLeft, A::maximize}}},
        {"bottom sixths",
         D::bottom,
         CompoundSnapArea::bottomSixths,
         {{{900, 2}, A::bottomRight, A::bottomRightSixth},
          {{900, 2}, A::bottomLeftSixth, A::bottomCenterSixth},
          {{900, 2}, std::nullopt, A::centerThird},
          {{300, 2}, A::bottomLeft, A::bottomLeftSixth},
          {{1700, 2}, A::bottomCenterSixth, A::bottomRightSixth},
          {{900, 2}, A::firstThird, A::firstTwoThirds}}},
        {"fourths along the top",
         D::top,
         CompoundSnapArea::fourths,
         {{{100, 1079}, std::nullopt, A::firstFourth},
          {{700, 1079}, A::firstFourth, A::firstThreeFourths},
          {{700, 1079}, A::centerHalf, A::centerHalf},
          {{700, 1079}, std::nullopt, A::secondFourth},
          {{1200, 1079}, A::secondFourth, A::centerHalf},
          {{1200, 1079}, A::lastFourth, A::lastThreeFourths},
          {{1200, 1079}, std::nullopt, A::thirdFourth},
          {{1800, 1079}, A::thirdFourth, A::lastFourth}}},
        {"halves across the top",
         D::top,
         CompoundSnapArea::halves,
         {{{959.9, 1079}, std::nullopt, A::leftHalf}, {{960, 1079}, std::nullopt, A::rightHalf}}},
    };
    for (const Path& path : paths) {
        const SnapAreaLayout layout = landscapeWith(path.directional, C::ofCompound(path.area));
        for (const Step& s : path.steps) {
            auto found = hit(s.p, s.previous, layout);
            // Must stop here on a miss, since the next check reads through the optional.
            ASSERT_TRUE(found) << path.name << " at " << s.p.x;
            EXPECT_EQ(found->action, s.action)
                << path.name << " at " << s.p.x << " after " << (s.previous ? s.previous->rawValue() : "nothing");
        }
    }
}

TEST(SnapAreas, ChainedDragsFeedEachAreaIntoTheNext) {
    // Each result is the next movement's previous area, as the drag snapper
    // passes it; a movement that finds nothing clears it.
    struct Step {
        Point p;
        // Leaves out the screen index, as each drag has a single screen. Empty means that the
        // movement finds no area.
        std::optional<std::pair<D, A>> found;
    };
    struct Drag {
        const char* name;
        std::vector<SnapScreen> screens;
        SnapAreaLayout landscape;
        std::vector<Step> steps;
    };
    // The first drag visits (300, 1079) twice. Coming from the corner it gives topLeftSixth, but
    // after the stop at y = 900 has cleared the previous area it gives maximize. In the second
    // drag y grows upwards, so the last third is the lowest, and y = 900 gives lastTwoThirds on
    // the way up but firstTwoThirds after the pointer has been in the first third.
    const Drag drags[] = {
        {"corner, top edge, sixths and back through the middle",
         kOne,
         landscapeWith(D::top, C::ofCompound(CompoundSnapArea::topSixths)),
         {{{10, 1070}, {{D::topLeft, A::topLeft}}},
          {{300, 1079}, {{D::top, A::topLeftSixth}}},
          {{900, 1079}, {{D::top, A::topCenterSixth}}},
          {{1700, 1079}, {{D::top, A::topRightSixth}}},
          {{1910, 1070}, {{D::topRight, A::topRight}}},
          {{1700, 1079}, {{D::top, A::topRightSixth}}},
          {{1700, 900}, std::nullopt},
          {{300, 1079}, {{D::top, A::maximize}}}}},
        {"up the left edge of a portrait screen",
         {screen(Rect(0, 0, 1080, 1920))},
         SnapAreaLayout::landscape(),
         {{{2, 100}, {{D::left, A::bottomHalf}}},
          {{2, 400}, {{D::left, A::lastThird}}},
          {{2, 900}, {{D::left, A::lastTwoThirds}}},
          {{2, 1500}, {{D::left, A::firstThird}}},
          {{2, 900}, {{D::left, A::firstTwoThirds}}},
          {{2, 1800}, {{D::left, A::topHalf}}},
          {{2, 1910}, {{D::topLeft, A::topLeft}}}}},
    };
    for (const Drag& drag : drags) {
        std::optional<SnapArea> previous;
        for (const Step& s : drag.steps) {
            // The call reads the old previous before its result replaces it, so this one variable
            // carries the whole history of the drag.
            previous = SnapAreas::area(drag.screens, drag.landscape, SnapAreaLayout::portrait(), previous,
                                       SnapMargins::standard(), s.p);
            std::optional<std::pair<D, A>> got;
            // Left empty on a miss, so that it compares equal to an expected miss.
            if (previous) got = std::make_pair(previous->directional, previous->action);
            EXPECT_EQ(got, s.found) << drag.name << " at " << s.p.x << ", " << s.p.y;
        }
    }
}

// Calls compound() directly, without the search for a screen and a band, so just y and the
// previous action vary. Both ends of the side edge count their limit in: 150 is bottomHalf, and
// 1920 - 150 = 1770 is topHalf. In the halves compound the middle, 960, belongs to the bottom.
TEST(SnapAreas, PortraitCompoundsOnASideEdge) {
    const Rect tall(0, 0, 1080, 1920);  // thirds of 640
    const SnapMargins m;
    struct Case {
        CompoundSnapArea area;
        double y;
        std::optional<A> previous;
        A action;
    };
    const Case cases[] = {
        {CompoundSnapArea::portraitThirdsSide, 150, std::nullopt, A::bottomHalf},
        {CompoundSnapArea::portraitThirdsSide, 1770, std::nullopt, A::topHalf},
        {CompoundSnapArea::portraitThirdsSide, 400, std::nullopt, A::lastThird},
        {CompoundSnapArea::portraitThirdsSide, 640, std::nullopt, A::lastThird},
        {CompoundSnapArea::portraitThirdsSide, 900, A::firstThird, A::firstTwoThirds},
        {CompoundSnapArea::portraitThirdsSide, 900, A::lastThird, A::lastTwoThirds},
        {CompoundSnapArea::portraitThirdsSide, 1500, std::nullopt, A::firstThird},
        {CompoundSnapArea::portraitTopBottomHalves, 960, std::nullopt, A::bottomHalf},
        {CompoundSnapArea::portraitTopBottomHalves, 961, std::nullopt, A::topHalf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapAreas::compound(c.area, m, c.previous, {2, c.y}, tall), c.action) << c.y;
}

TEST(SnapAreas, OrientationAndScreenOrder) {
    // A square screen takes the portrait layout: its bottom edge is halves.
    const std::vector<SnapScreen> square{screen(Rect(0, 0, 1000, 1000))};
    // The default landscape layout has thirds at the bottom, so x = 100 would give firstThird
    // there; leftHalf shows that the portrait layout was used.
    EXPECT_EQ(hit({100, 2}, std::nullopt, SnapAreaLayout::landscape(), square)->action, A(A::leftHalf));

    // Side by side, sharing x = 1920: the first screen in the list answers.
    const std::vector<SnapScreen> pair{screen(Rect(0, 0, 1920, 1080)), screen(Rect(1920, 0, 1920, 1080))};
    EXPECT_EQ(hit({1920, 540}, std::nullopt, SnapAreaLayout::landscape(), pair), (SnapArea{0, D::right, A::rightHalf}));
    // With nothing on the first screen's right edge, the second one tries.
    const SnapAreaLayout noRight = landscapeWith(D::right, C::none());
    // A choice of none does not end the search. The second screen has the same point on its left
    // edge, and the result carries its index, 1.
    EXPECT_EQ(hit({1920, 540}, std::nullopt, noRight, pair), (SnapArea{1, D::left, A::leftHalf}));
    // An area without an entry must let the search go on in the same way as a stored none.
    SnapAreaLayout missing = noRight;
    missing.areas.erase(D::right);
    EXPECT_EQ(hit({1920, 540}, std::nullopt, missing, pair), (SnapArea{1, D::left, A::leftHalf}));
    EXPECT_EQ(hit({2500, 1079}, std::nullopt, missing, pair), (SnapArea{1, D::top, A::maximize}));
}

TEST(SnapAreas, NarrowFrameTakesTheLeftSideFirst) {
    // x = 2 lies in both side bands of a frame 6 points wide.
    const Rect narrow(0, 0, 6, 1000);
    // The left band covers x below 5 and the right band x above 1, so x = 2 meets both and the
    // order of the checks decides.
    EXPECT_EQ(SnapAreas::directional({2, 500}, narrow, SnapMargins::standard()), D(D::left));
    // y = 990 is within 25 points of the top, and there the corner wins over the side edge.
    EXPECT_EQ(SnapAreas::directional({2, 990}, narrow, SnapMargins::standard()), D(D::topLeft));
}

// A missing member throws instead of falling back to its standard value, so incomplete margins are
// not filled in unnoticed.
TEST(SnapMargins, JsonNeedsAllSixMembers) {
    const SnapMargins custom{1, 2, 3, 4, 10, 100};
    const nlohmann::json j = custom;
    EXPECT_EQ(j.get<SnapMargins>(), custom);
    nlohmann::json partial = j;
    partial.erase("shortEdge");
    EXPECT_THROW((void)partial.get<SnapMargins>(), nlohmann::json::exception);
    // The band tests above are worked out from these numbers; changing one moves the limits they
    // expect.
    EXPECT_EQ(SnapMargins::standard(), (SnapMargins{5, 5, 5, 5, 20, 145}));
}

}  // namespace
}  // namespace pellucor
