// The saved-layout pictogram's proportions and marks, and the windows
// summary.

#include "app/components/layout_pictogram.h"

#include <gtest/gtest.h>

#include "kit/ui/house.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;

// Builds a layout whose display starts at the origin and has the same rectangle twice. Windows are
// numbered from 0 in the order given, so the first frame is the front window.
SavedLayout layoutOn(double width, double height, std::vector<Rect> frames) {
    SavedLayout layout;
    layout.id = "L";
    layout.name = "Writing";
    layout.display = LayoutDisplay{"D", "Studio", Rect(0, 0, width, height), Rect(0, 0, width, height)};
    int order = 0;
    for (const Rect& frame : frames)
        layout.windows.push_back({"com.example.a", "A", std::nullopt, frame, order++});
    return layout;
}

TEST(LayoutPictogram, ProportionsFollowTheSavedDisplay) {
    platform::VirtualMainLoop loop;
    // The picture is 34 points wide, and its height is that width divided by the aspect, brought
    // to a whole point: 34 ÷ 3 = 11.33 gives 11. A display without height takes 1.6 instead of
    // dividing by zero.
    struct Case {
        double width, height, aspect, pictureHeight;
    } cases[] = {
        {1440, 900, 1.6, 21},      // 34 ÷ 1.6 = 21.25
        {1080, 1920, 0.5625, 60},  // 60.44…
        {1440, 0, 1.6, 21},        // no height
        {5120, 1440, 3, 11},       // 3.56 clamped
        {400, 1000, 0.5, 68},      // 0.4 raised
    };
    for (const Case& c : cases) {
        // No windows are passed, so the proportions can come from the display alone.
        SavedLayout layout = layoutOn(c.width, c.height, {});
        EXPECT_DOUBLE_EQ(layoutAspect(layout), c.aspect) << c.width << "×" << c.height;
        ViewHost host(LayoutPictogram{layout, 34});
        EXPECT_EQ(host.fittingSize(), (Size{34, c.pictureHeight})) << c.width << "×" << c.height;
    }
}

TEST(LayoutPictogram, TheFirstWindowLiesOnTopAtFullAccent) {
    platform::VirtualMainLoop loop;
    // Two windows at the left half, and one far too small to see.
    SavedLayout layout = layoutOn(1440, 900, {Rect(0, 0, 720, 900), Rect(0, 0, 720, 900), Rect(1000, 300, 1, 1)});
    ViewHost host(LayoutPictogram{layout, 34});
    host.update();
    // The two colours tell the marks apart: full accent for the first window, the same accent at
    // 0.62 for those behind it.
    auto front = testing::paintedWith(*host.root(), House::accent());
    auto behind = testing::paintedWith(*host.root(), House::accent().opacity(0.62));
    ASSERT_EQ(front.size(), 1u);
    ASSERT_EQ(behind.size(), 2u);
    // Drawn after the others, so on top; inner area 30 × 17, marks inset half a point.
    auto shapes = testing::shapes(*host.root());
    // A larger index in the shape list means painted later, hence nearer the viewer.
    auto at = [&](const Element* e) { return std::find(shapes.begin(), shapes.end(), e) - shapes.begin(); };
    EXPECT_GT(at(front[0]), at(behind[0]));
    EXPECT_GT(at(front[0]), at(behind[1]));
    // Half of the inner 30 points is 15, less half a point at each side leaves 14, and 17 less 1
    // leaves 16. The 2.5 is the 2 point margin plus the inset.
    EXPECT_EQ(front[0]->frame, Rect(2.5, 2.5, 14, 16));
    // The tiny window: max(2, 0.02) − 1 = 1 point each way.
    EXPECT_EQ(behind[0]->frame.size, (Size{1, 1}));
}

// Just one window takes the singular, zero takes the plural, and windows with empty frames are
// counted too.
TEST(LayoutPictogram, TheSummary) {
    EXPECT_EQ(windowsSummary(layoutOn(1080, 1920, {Rect(0, 960, 1080, 960)})), "1 window · Studio");
    EXPECT_EQ(windowsSummary(layoutOn(1, 1, {})), "0 windows · Studio");
    EXPECT_EQ(windowsSummary(layoutOn(1, 1, {Rect(), Rect()})), "2 windows · Studio");
}

}  // namespace
}  // namespace pellucor
