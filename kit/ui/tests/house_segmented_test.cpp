/*
 * Checks the segmented control on two levels: the pill's geometry as a pure function of area,
 * count and index, and the whole control laid out in a ViewHost. The fixture keeps the chosen
 * value and the hover reports outside the view, where the control's closures write them and the
 * tests read them. Clicks and hovers change that state at once, while frames and colours follow at
 * the next update, so a test updates the host before it looks at the tree again.
 */
#include "kit/ui/house_segmented.h"

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

TEST(SegmentPill, OneSegmentWideAndMovedByWholeSegments) {
    struct Case {
        Size area;
        int count, index;
        Rect expected;
    };
    // Three segments share what two gaps of 4 leave: (300 - 8) / 3 is about 97.33, so index 2
    // starts at 2 * (97.33 + 4), about 202.67.
    const double w = (300 - 8) / 3.0;
    // A count of 0 gives the whole area, like a count of 1. In an area 6 wide the segment would be
    // (6 - 8) / 3, about -0.67: the width stops at 0, but the offset still uses the raw value and
    // comes to about 3.33.
    for (const Case& c : {Case{{300, 34}, 3, 2, {2 * (w + 4), 0, w, 34}}, Case{{300, 34}, 3, 0, {0, 0, w, 34}},
                          Case{{120, 30}, 1, 0, {0, 0, 120, 30}}, Case{{120, 30}, 0, 0, {0, 0, 120, 30}},
                          Case{{6, 30}, 3, 1, {(6 - 8) / 3.0 + 4, 0, 0, 30}}}) {
        Rect f = SegmentPill::frameIn(c.area, c.count, c.index, 4);
        EXPECT_NEAR(f.minX(), c.expected.minX(), 1e-9);
        EXPECT_NEAR(f.width(), c.expected.width(), 1e-9);
        EXPECT_EQ(f.height(), c.expected.height());
    }
}

// The state sits behind shared pointers because the view's closures outlive the call to control.
// They hold copies of the pointers, so test and control see the same string and the same list.
struct Fixture {
    std::shared_ptr<std::string> chosen = std::make_shared<std::string>("grid");
    std::shared_ptr<std::vector<std::optional<std::string>>> reports =
        std::make_shared<std::vector<std::optional<std::string>>>();

    View control(double height = 34) const {
        auto c = chosen;
        auto r = reports;
        using Segmented = HouseSegmented<std::string>;
        // Each option is an id, a title and an optional symbol. The ids are what the binding and
        // the hover reports carry; the titles are what the tests search for.
        return View(Segmented{
                        Binding<std::string>([c] { return *c; }, [c](std::string v) { *c = std::move(v); }),
                        {{"rows", "Rows", std::nullopt}, {"grid", "Grid", "square.grid.2x2"}, {"free", "Free", {}}},
                        height,
                        [r](const std::optional<std::string>& v) { r->push_back(v); }})
            .frame(316, std::nullopt);
    }
};

// Climbs from the title to the nearest element with a hover effect, which stands for the whole
// segment. The result is empty when the title is missing or nothing above it handles hover.
NodeRef hoverTarget(ViewHost& host, const std::string& title) {
    NodeRef ref = host.findText(title);
    while (ref && !ref.element().effectAs<detail::HoverEffect>())
        ref = ref.parent();
    return ref;
}

// The pill is recognised by its accent fill, so a second accent shape drawn earlier would be taken
// for it. Null when nothing has that fill.
const Element* pillShape(ViewHost& host) {
    auto found = paintedWith(*host.root(), House::accent());
    return found.empty() ? nullptr : found.front();
}

TEST(HouseSegmented, PressingMovesThePillOnTheStandardSpring) {
    VirtualMainLoop loop;
    Fixture f;
    ViewHost host(f.control(), Size{316, 42});
    host.update();
    const double w = (316 - 8 - 8) / 3.0;  // inside 4 points of padding, with two gaps of 4
    // With w = 100 the middle segment starts at 4 + 104 = 108 and the last at 4 + 208 = 212.
    EXPECT_NEAR(pillShape(host)->frame.minX(), 4 + w + 4, 1e-9);
    EXPECT_NEAR(pillShape(host)->frame.width(), w, 1e-9);
    EXPECT_NEAR(hoverTarget(host, "Free").frame().minX(), 4 + 2 * (w + 4), 1e-9);
    EXPECT_TRUE(hasTrait(hoverTarget(host, "Grid").traits(), AccessibilityTrait::selected));
    EXPECT_EQ(host.findText("Grid").foreground(), (RGBA{1, 1, 1, 1}));
    host.findText("Free").click();
    EXPECT_EQ(*f.chosen, "free");
    host.update();
    // Layout holds the end position at once, so the frame is already at 212 without any time
    // passing; the spring is read separately from the element.
    EXPECT_NEAR(pillShape(host)->frame.minX(), 4 + 2 * (w + 4), 1e-9);
    EXPECT_EQ(host.ref(pillShape(host)).animation(), PellucorMotion::standard());
    EXPECT_EQ(host.findText("Free").font().weight, Font::Weight::semibold);
    EXPECT_EQ(host.findText("Grid").font().weight, Font::Weight::medium);
}

TEST(HouseSegmented, ASelectionOfNoOptionPutsThePillFirstAndSelectsNothing) {
    Fixture f;
    *f.chosen = "gone";
    ViewHost host(f.control(), Size{316, 42});
    host.update();
    // 4 is the padding alone, the place of index 0.
    EXPECT_NEAR(pillShape(host)->frame.minX(), 4, 1e-9);
    for (const char* title : {"Rows", "Grid", "Free"}) {
        EXPECT_FALSE(hasTrait(hoverTarget(host, title).traits(), AccessibilityTrait::selected)) << title;
        // This holds for Rows too, although the pill lies under it: the text colour follows the
        // selection and not the pill's position.
        EXPECT_EQ(host.findText(title).foreground(), House::ink().resolve(Appearance::aqua()));
    }
}

TEST(HouseSegmented, HoverReportsFollowTheOrderOfEnterAndLeave) {
    VirtualMainLoop loop;
    Fixture f;
    ViewHost host(f.control(), Size{316, 42});
    host.update();
    using R = std::vector<std::optional<std::string>>;
    hoverTarget(host, "Rows").hover();
    host.update();
    // The neighbour's enter comes first: the leave changes nothing.
    hoverTarget(host, "Free").hover();
    // Rows is no longer the hovered segment at this point, so its leave must not clear Free.
    // Clearing regardless would add an absent value as a third report.
    hoverTarget(host, "Rows").unhover();
    host.update();
    EXPECT_EQ(*f.reports, (R{"rows", "free"}));
    // The leave comes first: absent, then the neighbour.
    hoverTarget(host, "Free").unhover();
    host.update();
    hoverTarget(host, "Grid").hover();
    host.update();
    EXPECT_EQ(*f.reports, (R{"rows", "free", std::nullopt, "grid"}));
    // Over the selected segment: reported, but no hover fill.
    EXPECT_TRUE(paintedWith(*host.root(), House::well()).empty());
}

TEST(HouseSegmented, CornersFollowTheHeight) {
    Fixture f;
    ViewHost host(f.control(28), Size{316, 36});
    host.update();
    // The pill's radius is 0.44 of its height: 0.44 * 28 = 12.32. The surrounding module adds the
    // 4 points of padding, 16.32, which keeps the two corners concentric.
    EXPECT_NEAR(shapeData(pillShape(host)).shape.cornerRadius(), 12.32, 1e-9);
    EXPECT_NEAR(componentValue<HouseModule>(*host.root())->shape.cornerRadius(), 16.32, 1e-9);
    EXPECT_EQ(pillShape(host)->frame.height(), 28);
}

}  // namespace
}  // namespace pellucor
