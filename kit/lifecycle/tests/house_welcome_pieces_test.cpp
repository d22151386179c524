/*
 * Checks the welcome window's building blocks by laying them out in a `ViewHost` and reading the
 * resulting elements: frames, labels, traits and hover state. Input and root changes are followed
 * by `update` before anything is read, since the tests look at the tree the host last laid out.
 * Where an animation matters, a virtual main loop supplies the time.
 */
#include "kit/lifecycle/house_welcome_pieces.h"

#include <gtest/gtest.h>

#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

// Updates first, so the frames are current. The pointers lead into the host's own tree, so the
// host must outlive them.
std::vector<const Element*> capsules(ViewHost& host) {
    host.update();
    return all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::shape; });
}

// The index counts from zero and the label from one. An index out of range widens no dot, yet the
// label still states it: index 5 of 2 reads "Step 6 of 2".
TEST(HouseStepDots, OneCapsulePerStepTheCurrentOneWide) {
    struct Case {
        int count, index;
        std::vector<double> widths;
        const char* label;
    };
    for (const Case& c : {Case{3, 1, {6, 18, 6}, "Step 2 of 3"}, Case{0, 0, {}, "Step 1 of 0"},
                          Case{2, 5, {6, 6}, "Step 6 of 2"}, Case{2, -1, {6, 6}, "Step 0 of 2"}}) {
        ViewHost host(HouseStepDots{c.count, c.index}, std::nullopt);
        std::vector<double> widths;
        for (const Element* dot : capsules(host))
            widths.push_back(dot->frame.width());
        EXPECT_EQ(widths, c.widths) << c.label;
        EXPECT_TRUE(host.findLabel(c.label).exists()) << c.label;
    }
}

// Padding adds 44 points to a prominent label and 36 to a plain one, with 64 as the least width.
// "Continue" is 8 × 6.5 = 52, plus 44 makes 96; "OK" would come to 57 or 49 and is raised to 64.
TEST(HouseWelcomeButtonStyle, WidthFromTheLabelAndTheMinimum) {
    struct Case {
        std::string title;
        bool prominent;
        double width;
    };
    // The default measurer: 6.5 points per character at 13 points.
    for (const Case& c : {Case{"OK", true, 64}, Case{"Continue", true, 52 + 44}, Case{"OK", false, 64},
                          Case{"Not now", false, 45.5 + 36}}) {
        ViewHost host(Button(c.title, [] {}).buttonStyle(HouseWelcomeButtonStyle::withDefaultWidth(c.prominent)),
                      std::nullopt);
        host.update();
        const Element* button =
            first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::button; });
        ASSERT_TRUE(button);
        EXPECT_NEAR(button->frame.width(), c.width, 1e-9) << c.title;
        EXPECT_EQ(button->frame.height(), 32);
    }
}

TEST(HouseWelcomeButtonStyle, ADisabledButtonIsDimmedAndNeverHovered) {
    // Declared before the host, so it is destroyed after it.
    VirtualMainLoop loop;
    bool enabled = true;
    // Reads `enabled` by reference, so calling it again after the change gives the disabled form
    // of the same button.
    auto view = [&] {
        return Button("Next", [] {})
            .buttonStyle(std::make_shared<HouseWelcomeButtonStyle>(false, std::nullopt))
            .disabled(!enabled);
    };
    ViewHost host(view(), Size{80, 40});
    host.update();
    // The middle of the 80 by 40 host, so the pointer is over the button.
    host.mouseMoved({40, 20});
    host.update();
    EXPECT_TRUE(componentValue<HouseModule>(*host.root())->hovering);
    // Disabled while the pointer stays over it: the hover goes.
    enabled = false;
    // No further mouse event is sent: disabling alone has to end the hover.
    host.setRoot(view());
    host.update();
    EXPECT_FALSE(componentValue<HouseModule>(*host.root())->hovering);
    loop.advance(1);  // the dimming animates
    host.update();
    EXPECT_NEAR(host.findText("Next").opacity(), 0.45, 1e-9);
}

// The same pointer position is tried on both cards, so only `selected` can account for the
// difference in hover.
TEST(HouseChoiceCard, SelectedCardsShowNoHoverAndSayTheyAreSelected) {
    VirtualMainLoop loop;
    int chosen = 0;
    for (bool selected : {false, true}) {
        ViewHost host(HouseChoiceCard{"rectangle.split.2x1", "Use Pellucor Mosaq",
                                      "Turn off macOS tiling so the two don't fight.", selected, [&] { ++chosen; }},
                      Size{380, 120});
        host.update();
        host.mouseMoved({190, 40});
        host.update();
        EXPECT_EQ(componentValue<HouseModule>(*host.root())->hovering, !selected);
        NodeRef card = host.findLabel("Use Pellucor Mosaq: Turn off macOS tiling so the two don't fight.");
        ASSERT_TRUE(card.exists());
        // The traits are a bit set, so the one bit is masked out and others are left aside.
        bool hasSelected = (unsigned(card.traits()) & unsigned(AccessibilityTrait::selected)) != 0;
        EXPECT_EQ(hasSelected, selected);
        EXPECT_EQ(componentValue<HouseCheckMark>(*host.root())->selected, selected);
        card.click();
    }
    // One click on each card: the selected one still calls its action.
    EXPECT_EQ(chosen, 2);
}

// The detail is 120 characters without a space, far too wide for 300 points, so it has to be cut
// in the row or broken inside the word in the card.
TEST(HouseFeatureRow, CutsItsTextsToOneLineWhileAChoiceCardWraps) {
    std::string longDetail(120, 'x');
    ViewHost row(HouseFeatureRow(House::accent(), "Snap", longDetail, "rectangle.split.2x1"), Size{300, 50});
    row.update();
    // 12/13 of the title's height is less than one title line, which rules out a second line.
    EXPECT_EQ(row.findText(longDetail).frame().height(), row.findText("Snap").frame().height() * 12 / 13);
    EXPECT_EQ(row.root()->frame.height(), 50);
    ViewHost card(HouseChoiceCard{"bolt", "Fast", longDetail, false, [] {}}, Size{300, 400});
    card.update();
    // Taller than 30 points means that the card's text took several lines.
    EXPECT_GT(card.findText(longDetail).frame().height(), 30);
}

// The host offers the footer 100 points of height, yet it keeps its own. The title's `minY` of 4
// is the space above it inside the surface.
TEST(HouseWelcomeSurface, FooterAndTitleKeepTheirMetrics) {
    ViewHost footer(HouseStepFooter{5, 0, Button("Next", [] {})}, Size{432, 100});
    footer.update();
    EXPECT_EQ(footer.root()->frame.height(), HouseWelcomeMetrics::footerHeight);
    ViewHost title(welcomeSurface(HouseStepTitle{"Welcome"}), std::nullopt);
    title.update();
    NodeRef text = title.findText("Welcome");
    EXPECT_EQ(text.font().size, 22);
    EXPECT_EQ(text.frame().minY(), 4);
}

}  // namespace
}  // namespace pellucor
