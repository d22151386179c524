/*
 * Lays out a segmented chooser in a test host and reads back the element tree to pin its geometry,
 * choosing, hover fill and fallback states. A test wraps the chooser in a frame 304 points wide,
 * lets the host update, then finds parts by the colour they are painted with or by their label.
 * The virtual main loop is created before the host in every test, so it also outlives it. The
 * shared options cover a plain segment, one with a symbol and one that can't be chosen.
 */
#include "app/components/mosaq_segmented.h"

#include <gtest/gtest.h>

#include "kit/ui/house.h"
#include "kit/ui/house_glass.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;
using Chooser = MosaqSegmented<std::string>;

// The fourth field is the reason an option can't be chosen, and setting it is what makes Grow
// unavailable. The third is a symbol, given to Cycle alone, so the equal widths are checked with
// mixed content.
std::vector<MosaqSegment<std::string>> repeatOptions() {
    return {{"off", "Off", std::nullopt, std::nullopt},
            {"cycle", "Cycle", "arrow.2.circlepath", std::nullopt},
            {"grow", "Grow", std::nullopt, "Needs a wider screen"}};
}

// Needs an updated host with an accent-painted shape in it, since front() has no meaning on an
// empty list. The pointer belongs to the host's tree, so it is used before the next update.
const Element* pillOf(const Element& root) { return paintedWith(root, House::accent()).front(); }

// Unstacked, the segment's radius is 0.44 of its height: 30 gives 13.2 and 40 gives 17.6. Stacked,
// it stays 12 at both 30 and 52. The module's radius is 4 more in each case, the width of its
// padding, which keeps the two curves concentric.
TEST(MosaqSegmented, GeometryForTheUnstackedAndTheStackedForm) {
    struct Case {
        double height;
        bool stacked;
        double segmentRadius;
        double moduleRadius;
    };
    for (const Case& c :
         {Case{30, false, 13.2, 17.2}, Case{40, false, 17.6, 21.6}, Case{30, true, 12, 16}, Case{52, true, 12, 16}}) {
        VirtualMainLoop loop;
        // The host is 80 tall so that even the 52-point form, 60 with its padding, fits.
        ViewHost host(View(Chooser{"cycle", repeatOptions(), c.height, c.stacked, nullptr}).frame(304, std::nullopt),
                      Size{304, 80});
        host.update();
        const Element* pill = pillOf(*host.root());
        EXPECT_NEAR(shapeData(pill).shape.cornerRadius(), c.segmentRadius, 1e-9);
        // Three equal segments 4 apart inside 4 of padding: 96 wide each.
        EXPECT_EQ(pill->frame.minX(), 4 + 96 + 4);
        EXPECT_EQ(pill->frame.width(), 96);
        EXPECT_EQ(pill->frame.height(), c.height);
        const auto* module = componentValue<HouseModule>(*host.root());
        ASSERT_TRUE(module);
        EXPECT_NEAR(module->shape.cornerRadius(), c.moduleRadius, 1e-9);
        EXPECT_FALSE(module->lifted);
        EXPECT_FALSE(module->hovering);
        const Element* moduleElement = component<HouseModule>(*host.root());
        EXPECT_EQ(moduleElement->frame.height(), c.height + 8);
        EXPECT_EQ(host.findText("Off").frame().width() > 0, true);
        EXPECT_EQ(host.findText("Off").font().size, c.stacked ? 11 : 13);
    }
}

TEST(MosaqSegmented, UnavailableOptionsShowTheirReasonAndNeverChoose) {
    struct Case {
        std::string selection;
        std::string clicked;
        std::optional<std::string> chosen;
    };
    // Choosing the selected option again still reports it; an unavailable one never does, selected or not.
    for (const Case& c : {Case{"off", "Cycle", "cycle"}, Case{"off", "Off", "off"}, Case{"off", "Grow", std::nullopt},
                          Case{"grow", "Grow", std::nullopt}}) {
        VirtualMainLoop loop;
        // Declared before the chooser because the callback writes to it by reference. A fresh one
        // per case keeps an earlier choice from passing as this one's.
        std::optional<std::string> chosen;
        Chooser chooser{c.selection, repeatOptions(), 30, false, [&](const std::string& v) { chosen = v; }};
        ViewHost host(View(chooser).frame(304, std::nullopt), Size{304, 40});
        host.update();
        host.findLabel(c.clicked).click();
        EXPECT_EQ(chosen, c.chosen) << c.selection << " " << c.clicked;
    }
    VirtualMainLoop loop;
    for (std::string selection : {"off", "grow"}) {
        ViewHost host(View(Chooser{selection, repeatOptions(), 30, false, nullptr}).frame(304, std::nullopt),
                      Size{304, 40});
        host.update();
        NodeRef grow = host.findLabel("Grow");
        // The reason takes the title's place as help text and is the hint as well; an available
        // option falls back to its title and has no hint.
        EXPECT_EQ(grow.help(), "Needs a wider screen");
        EXPECT_EQ(grow.accessibilityHint(), "Needs a wider screen");
        EXPECT_EQ(host.findLabel("Off").help(), "Off");
        EXPECT_EQ(host.findLabel("Off").accessibilityHint(), "");
        bool selected = selection == "grow";
        // Being unavailable dims the title to 0.35 while it is unselected. As the selection it
        // stands on the pill at full opacity, in white.
        EXPECT_EQ(host.findText("Grow").opacity(), selected ? 1 : 0.35);
        EXPECT_EQ(host.findText("Grow").foreground(),
                  (selected ? Color::white() : House::ink()).resolve(Appearance::aqua()));
        EXPECT_EQ(hasTrait(grow.traits(), AccessibilityTrait::selected), selected);
    }
}

// A leave may clear the hover only when it comes from the segment that holds it. Otherwise the
// late leave of Off would wipe out the hover Cycle has just taken, and no fill would be left.
TEST(MosaqSegmented, HoverFillEndsOnTheLastEnteredAvailableSegment) {
    VirtualMainLoop loop;
    Chooser chooser{"off", repeatOptions(), 30, false, nullptr};
    ViewHost host(View(chooser).frame(304, std::nullopt), Size{304, 40});
    host.update();
    auto wellFills = [&] { return paintedWith(*host.root(), House::well()); };
    // B's enter before A's leave.
    host.hoverEnter(host.findLabel("Off").identity());
    host.hoverEnter(host.findLabel("Cycle").identity());
    host.hoverLeave(host.findLabel("Off").identity());
    host.update();
    auto fills = wellFills();
    // The count has to hold before index 0 is read. The expected y of 5 is (40 - 38) / 2 = 1 above
    // the control plus its 4 of padding.
    ASSERT_EQ(fills.size(), 1u);
    // The 38-point control stands centred in 40.
    EXPECT_EQ(fills[0]->frame, (Rect{4 + 96 + 4, 5, 96, 30}));
    // An unavailable option takes the hover but shows no fill.
    host.hoverLeave(host.findLabel("Cycle").identity());
    host.hoverEnter(host.findLabel("Grow").identity());
    host.update();
    EXPECT_TRUE(wellFills().empty());
}

TEST(MosaqSegmented, NoMatchingSelectionNoOptionsAndDisabled) {
    VirtualMainLoop loop;
    {
        ViewHost host(View(Chooser{"gone", repeatOptions(), 30, false, nullptr}).frame(304, std::nullopt),
                      Size{304, 40});
        host.update();
        // A selection that matches no option still leaves the pill at the first place, but no
        // title turns white for it.
        EXPECT_EQ(pillOf(*host.root())->frame.minX(), 4);
        for (std::string title : {"Off", "Cycle", "Grow"})
            EXPECT_NE(host.findText(title).foreground(), Color::white().resolve(Appearance::aqua())) << title;
    }
    {
        ViewHost host(View(Chooser{"gone", {}, 30, false, nullptr}).frame(304, std::nullopt), Size{304, 40});
        host.update();
        const Element* module = component<HouseModule>(*host.root());
        // With no options there is no count to divide by, so the pill takes the full width inside
        // the 4-point padding on both sides.
        EXPECT_EQ(pillOf(*host.root())->frame.width(), module->frame.width() - 8);
    }
    for (bool enabled : {true, false}) {
        ViewHost host(View(Chooser{"off", repeatOptions(), 30, false, nullptr}).disabled(!enabled).frame(304, 40),
                      Size{304, 40});
        host.update();
        EXPECT_EQ(host.ref(pillOf(*host.root())).opacity(), enabled ? 1 : 0.5);
    }
}

}  // namespace
}  // namespace pellucor
