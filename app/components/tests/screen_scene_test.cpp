// The screen scene's geometry: gaps that never close, windows never thinner
// than 4 points, the snap-area markers, and the front window's label.

#include <gtest/gtest.h>

#include <limits>

#include "app/components/screen_scene.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/view_host.h"

namespace pellucor {
namespace {

using namespace platform::ui;

TEST(ScreenScene, WindowsKeepAGapAndAMinimumSize) {
    const Size size{500, 312.5};
    const double bar = ScreenScene::menuBarHeight(size.height);
    // Both halves meet at x = 250 and each gives up 0.75 there: the left one ends at 249.25 and
    // the right one starts at 250.75.
    Rect left = ScreenScene::windowRect(Rect(0, 0, 0.5, 1), size, 0);
    Rect right = ScreenScene::windowRect(Rect(0.5, 0, 0.5, 1), size, 0);
    EXPECT_DOUBLE_EQ(right.minX() - left.maxX(), 1.5);  // gap 0 still leaves 1.5 points
    EXPECT_DOUBLE_EQ(left.minY(), bar + 0.75);

    // The gap is scaled by the drawn width over 1512, and half of it falls on each side: 10 * 500
    // / 1512 is about 3.31, so the left edge lies at 100 + 1.65 = 101.65. Growing to 4 points must
    // not move that edge.
    Rect tiny = ScreenScene::windowRect(Rect(0.2, 0.2, 0, 0.001), size, 10);
    EXPECT_EQ(tiny.size, (Size{4, 4}));  // grown from its top-left corner
    EXPECT_DOUBLE_EQ(tiny.minX(), 0.2 * 500 + 10 * 500 / 1512.0 * 0.5);
}

TEST(ScreenScene, MarkersAreDotsInCornersAndBarsAlongEdges) {
    const Size size{500, 300};
    // The expected marker thickness and the inset of the edge bars for this size; the rectangles
    // below are written in terms of them.
    const double t = 7, e = 50;
    struct Case {
        SnapDirectional area;
        Rect rect;
    };
    // A corner dot stays t away from both edges: with t = 7 its side is 16.8, so the bottom right
    // one runs from x = 476.2 to 493. A bar touches its edge and stops 50 short of both ends,
    // hence 400 of 500 and 200 of 300.
    for (const Case& c :
         std::vector<Case>{{SnapDirectional::topLeft, Rect(t, t, 2.4 * t, 2.4 * t)},
                           {SnapDirectional::bottomRight, Rect(500 - 3.4 * t, 300 - 3.4 * t, 2.4 * t, 2.4 * t)},
                           {SnapDirectional::top, Rect(e, 0, 400, t)},
                           {SnapDirectional::left, Rect(0, e, t, 200)},
                           {SnapDirectional::right, Rect(500 - t, e, t, 200)},
                           {SnapDirectional::bottom, Rect(e, 300 - t, 400, t)}}) {
        Rect r = ScreenScene::markerRect(c.area, size);
        // Products such as 3.4 * 7 are not exact in binary, so the sides are compared with a
        // tolerance.
        EXPECT_NEAR(r.minX(), c.rect.minX(), 1e-9) << c.area.rawValue();
        EXPECT_NEAR(r.minY(), c.rect.minY(), 1e-9) << c.area.rawValue();
        EXPECT_NEAR(r.width(), c.rect.width(), 1e-9) << c.area.rawValue();
        EXPECT_NEAR(r.height(), c.rect.height(), 1e-9) << c.area.rawValue();
    }
}

TEST(ScreenScene, FitsItsRatioAndStaysFinite) {
    // Here the width is the limit, 320 / 1.6 = 200; in the next case the height is, 100 * 1.6 =
    // 160.
    EXPECT_EQ(ScreenScene::fittedSize({320, 300}, 1.6), (Size{320, 200}));
    EXPECT_EQ(ScreenScene::fittedSize({320, 100}, 1.6), (Size{160, 100}));
    // A NaN or zero ratio cannot be divided by or compared usefully, so the result has to remain
    // finite and within the space given.
    Size bad = ScreenScene::fittedSize({320, 200}, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(bad, (Size{320, 200}));
    EXPECT_EQ(ScreenScene::fittedSize({320, 200}, 0).height, 200);
}

TEST(ScreenScene, OnlyAWideEnoughFrontWindowShowsTheLabel) {
    platform::VirtualMainLoop loop;
    ScreenScene scene{{Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)}, 1.6, "Mail", SnapDirectional::left, "plus", 10, 16};
    // Each window takes half the width before its gap, about 160 points here and 80 in the narrow
    // scene, so the label's limit lies between the two.
    ViewHost wide(View(scene).frame(320, 200), Size{320, 200});
    EXPECT_TRUE(wide.findText("Mail"));
    ViewHost narrow(View(scene).frame(160, 100), Size{160, 100});
    EXPECT_FALSE(narrow.findText("Mail"));
}

}  // namespace
}  // namespace pellucor
