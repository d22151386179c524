#include "layout/snap_screen.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace pellucor {
namespace {

// Builds a screen without strips; a test then sets the ones it needs.
SnapScreen screen(Rect frame, Rect visible) { return SnapScreen{"s", frame, visible, {}, {}, {}}; }

TEST(SnapScreenTest, UsableFrameCutsEachStrip) {
    const Rect frame(0, 0, 1440, 900);
    struct Case {
        const char* name;
        Rect visible;
        std::optional<StageStrip> stage;
        std::optional<VeskStrip> vesk;
        std::optional<TodoStrip> todo;
        Rect usable;
    };
    using SS = StageStrip::Side;
    using VE = VeskStrip::Edge;
    using TS = TodoStrip::Side;
    const Case cases[] = {
        {"no strips", Rect(0, 0, 1440, 875), {}, {}, {}, Rect(0, 0, 1440, 875)},
        {"bar under a taller Dock", Rect(0, 70, 1440, 805), {}, VeskStrip{VE::bottom, 60}, {}, Rect(0, 70, 1440, 805)},
        {"bar at the bottom", Rect(0, 0, 1440, 875), {}, VeskStrip{VE::bottom, 60}, {}, Rect(0, 60, 1440, 815)},
        {"bar on the left", Rect(0, 0, 1440, 875), {}, VeskStrip{VE::left, 80}, {}, Rect(80, 0, 1360, 875)},
        {"bar on the right", Rect(0, 0, 1440, 875), {}, VeskStrip{VE::right, 80}, {}, Rect(0, 0, 1360, 875)},
        {"bar without inset", Rect(0, 0, 1440, 875), {}, VeskStrip{VE::left, 0}, {}, Rect(0, 0, 1440, 875)},
        {"stage fraction", Rect(0, 0, 1000, 875), StageStrip{SS::left, 0.1}, {}, {}, Rect(100, 0, 900, 875)},
        {"stage points", Rect(0, 0, 1000, 875), StageStrip{SS::right, 190}, {}, {}, Rect(0, 0, 810, 875)},
        {"stage of size 0", Rect(0, 0, 1000, 875), StageStrip{SS::left, 0}, {}, {}, Rect(0, 0, 1000, 875)},
        {"stage fraction after the bar",
         Rect(0, 0, 1440, 875),
         StageStrip{SS::left, 0.5},
         VeskStrip{VE::left, 440},
         {},
         Rect(940, 0, 500, 875)},
        {"todo points", Rect(0, 0, 1440, 875), {}, {}, TodoStrip{TS::right, 400}, Rect(0, 0, 1040, 875)},
        {"todo fraction", Rect(0, 0, 1440, 875), {}, {}, TodoStrip{TS::left, 0.25}, Rect(360, 0, 1080, 875)},
        {"todo capped", Rect(0, 0, 1440, 875), {}, {}, TodoStrip{TS::right, 1}, Rect(0, 0, 720, 875)},
        {"todo 1.5 points", Rect(0, 0, 1440, 875), {}, {}, TodoStrip{TS::right, 1.5}, Rect(0, 0, 1438, 875)},
        {"todo of width 0", Rect(0, 0, 1440, 875), {}, {}, TodoStrip{TS::right, -3}, Rect(0, 0, 1440, 875)},
        // The Todo cut is a quarter of the visible 1440, not of what the stage left.
        {"todo after stage",
         Rect(0, 0, 1440, 875),
         StageStrip{SS::left, 190},
         {},
         TodoStrip{TS::right, 0.25},
         Rect(190, 0, 890, 875)},
    };
    for (const Case& c : cases) {
        const SnapScreen s{"s", frame, c.visible, c.stage, c.vesk, c.todo};
        EXPECT_EQ(s.usableFrame(), c.usable) << c.name;
    }
}

TEST(SnapScreenTest, UsableFrameFlagsLeaveStripsOut) {
    SnapScreen s = screen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    s.stage = StageStrip{StageStrip::Side::left, 190};
    s.todo = TodoStrip{TodoStrip::Side::right, 400};
    EXPECT_EQ(s.usableFrame(true, false), Rect(0, 0, 1040, 875));
    EXPECT_EQ(s.usableFrame(false, true), Rect(190, 0, 1250, 875));
    EXPECT_EQ(s.usableFrame(true, true), Rect(0, 0, 1440, 875));
}

TEST(SnapScreenTest, OrientationAndRawValues) {
    // The visible frame is empty here, so the answer can only come from the full frame.
    EXPECT_TRUE(screen(Rect(0, 0, 1440, 900), Rect()).isLandscape());
    // A square counts as portrait: the width must exceed the height.
    EXPECT_FALSE(screen(Rect(0, 0, 900, 900), Rect()).isLandscape());
    EXPECT_FALSE(isLandscape(Rect(0, 0, 900, 1440)));
    EXPECT_EQ(StageStrip::Side::fromRawValue("right"), StageStrip::Side::right);
    EXPECT_EQ(StageStrip::Side::fromRawValue("top"), std::nullopt);
    EXPECT_EQ(VeskStrip::Edge::fromRawValue("bottom"), VeskStrip::Edge::bottom);
    EXPECT_EQ(VeskStrip::Edge::fromRawValue("Left"), std::nullopt);
    EXPECT_EQ(VeskStrip::Edge(VeskStrip::Edge::right).rawValue(), "right");
    EXPECT_EQ(StageStrip::Side(StageStrip::Side::left).rawValue(), "left");
}

TEST(SnapScreenTest, EqualityAndHashCoverTheStrips) {
    SnapScreen a = screen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    SnapScreen b = a;
    b.vesk = VeskStrip{VeskStrip::Edge::bottom, 60};
    SnapScreen c = b;
    // Both screens have a bar, so this difference shows only if the strip's contents are compared,
    // not just its presence.
    c.vesk->inset = 61;
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(b, SnapScreen(b));
    std::unordered_set<SnapScreen> set{a, b, c, b};
    // The second b is recognised as a duplicate, which takes both an equal hash and equality.
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace pellucor
