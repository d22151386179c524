/*
 * Checks the palette and the welcome components by hosting them in a ViewHost of a given size and
 * inspecting the resulting element tree. Shapes are mostly found by the palette colour they are
 * painted with, so a component that switches to another colour fails here even if its layout is
 * unchanged. After building a host or sending it input, a test calls update() before reading the
 * tree. Interactive components are clicked through the host, and a captured counter shows whether
 * their callback ran.
 */
#include "app/lifecycle/welcome/mosaq_welcome_components.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/lifecycle/welcome/mosaq_welcome_palette.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using Palette = MosaqWelcomePalette;

RGBA resolved(const Color& colour, const Appearance& appearance) { return colour.resolve(appearance); }

// The dark side of a pair is compared with a plain colour resolved in the light appearance. That
// works because a plain colour has one value for both, as the shadow tint check shows.
TEST(MosaqWelcomePalette, PairsFollowTheAppearanceAndTheShadowTintDoesNot) {
    EXPECT_EQ(resolved(Palette::ink(), Appearance::aqua()), Color::hex(0x1D1D1F).resolve(Appearance::aqua()));
    EXPECT_EQ(resolved(Palette::ink(), Appearance::darkAqua()), Color::hex(0xF5F5F7).resolve(Appearance::aqua()));
    EXPECT_EQ(resolved(Palette::shadowTint(), Appearance::aqua()),
              resolved(Palette::shadowTint(), Appearance::darkAqua()));
    EXPECT_EQ(resolved(Palette::whiteCardFill(), Appearance::aqua()).alpha, 1);
    EXPECT_NEAR(resolved(Palette::whiteCardFill(), Appearance::darkAqua()).alpha, 0.10, 1e-9);
    // The opacity goes on each side before the pair is formed.
    EXPECT_NEAR(resolved(Palette::accentWash(), Appearance::aqua()).alpha, 0.12, 1e-9);
    EXPECT_NEAR(resolved(Palette::accentWash(), Appearance::darkAqua()).alpha, 0.20, 1e-9);
}

// Comparing addresses rather than values is the point: two separately built colours could be equal
// and still not be one shared object.
TEST(MosaqWelcomePalette, ConcurrentFirstReadsShareOneColour) {
    const Color* seen[2] = {};
    std::thread a([&] { seen[0] = &Palette::greenWash(); });
    std::thread b([&] { seen[1] = &Palette::greenWash(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
}

// Updates the host first, so the shapes reflect the current view. The pointers lead into the
// host's own tree, so the host must outlive them.
std::vector<const Element*> capsulesIn(ViewHost& host) {
    host.update();
    return all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::shape; });
}

// With 5 dots and index 2, one is wide, two are done and two are to come. An index outside the
// range marks none as current: 3 or 7 of 3 makes all three done, and −1 leaves all three upcoming.
TEST(MosaqWelcomeDots, CurrentDotIsWideDoneAndUpcomingDiffer) {
    struct Case {
        int count, index;
        int wide, done, upcoming;
    };
    for (Case c :
         {Case{5, 2, 1, 2, 2}, Case{0, 0, 0, 0, 0}, Case{3, 3, 0, 3, 0}, Case{3, 7, 0, 3, 0}, Case{3, -1, 0, 0, 3}}) {
        ViewHost host(MosaqWelcomeDots{c.count, c.index}, Size{200, 20});
        auto dots = capsulesIn(host);
        int wide = 0;
        for (const Element* dot : dots)
            wide += dot->frame.width() == 18;
        // The number of shapes must equal the count, so a count of 0 draws nothing at all.
        EXPECT_EQ(int(dots.size()), c.count);
        EXPECT_EQ(wide, c.wide) << c.index;
        EXPECT_EQ(int(paintedWith(*host.root(), Palette::dotDone()).size()), c.done) << c.index;
        EXPECT_EQ(int(paintedWith(*host.root(), Palette::dotUpcoming()).size()), c.upcoming) << c.index;
    }
    // The index starts at zero and the spoken step at one, so index 1 reads as step 2.
    ViewHost host(MosaqWelcomeDots{4, 1}, Size{200, 20});
    host.update();
    EXPECT_EQ(host.findLabel("Step 2 of 4").accessibilityLabel(), "Step 2 of 4");
}

// Runs the three kinds both enabled and disabled. The accent fill must appear for primary alone
// and the soft fill for plain alone, so a ghost button shows neither.
TEST(MosaqWelcomeButtonStyle, KindsDrawTheirCapsulesAndDimWhenPressedOrDisabled) {
    platform::VirtualMainLoop loop;
    using Kind = MosaqWelcomeButtonStyle::Kind;
    for (Kind kind : {Kind::primary, Kind::plain, Kind::ghost}) {
        for (bool enabled : {true, false}) {
            int presses = 0;
            const std::string title = "Open System Settings and look for it";
            // The host is 120 points wide on purpose. The title has 36 characters, so the width
            // check below asks for at least 0.5 × 13 × 36 = 234 points, which a label squeezed
            // into the host couldn't reach.
            ViewHost host(
                Button(title, [&] { ++presses; }).buttonStyle(mosaqWelcomeButtonStyle(kind)).disabled(!enabled),
                Size{120, 60});
            host.update();
            EXPECT_EQ(paintedWith(*host.root(), Palette::accent()).size(), kind == Kind::primary ? 1u : 0u);
            EXPECT_EQ(paintedWith(*host.root(), Palette::softFill()).size(), kind == Kind::plain ? 1u : 0u);
            NodeRef label = host.findText(title);
            // One line, never cut, even when the place is narrower.
            EXPECT_GE(label.frame().width(), 0.5 * 13 * title.size());
            EXPECT_EQ(label.font().weight, Font::Weight::medium);
            EXPECT_EQ(label.opacity(), enabled ? 1 : 0.55);
            // A point of the capsule outside the label still takes the click.
            Point edge{label.frame().minX() - 10, label.frame().midY()};
            host.mouseDown(edge);
            host.update();
            // While the mouse is down an enabled label drops to 0.72. A disabled one stays at
            // 0.55, so the two opacities don't multiply.
            EXPECT_EQ(host.findText(title).opacity(), enabled ? 0.72 : 0.55);
            host.mouseUp(edge);
            host.update();
            // Counted after the release; a disabled button must swallow the whole click.
            EXPECT_EQ(presses, enabled ? 1 : 0);
        }
    }
}

// Compares the two looks of the option card. Selected means an accent border of 1.5 and a shadow
// with alpha 0; unselected means the card border at 0.5 and a shadow alpha of 0.08. The shadow
// effect exists in both, so selecting changes its colour and not the tree.
TEST(MosaqWelcomeChoice, SelectedAndUnselectedLooksAndChoose) {
    platform::VirtualMainLoop loop;
    for (bool selected : {true, false}) {
        int chosen = 0;
        const std::string detail(300, 'x');
        // The host is 600 wide, more than the card's limit of 420, so the width check tests the
        // limit and not the host.
        ViewHost host(MosaqWelcomeChoice{"rectangle.dashed", "Hand it over", detail, selected, [&] { ++chosen; }},
                      Size{600, 300});
        host.update();
        // The same colour may paint more than one element; the last match is taken as the border.
        auto borders = paintedWith(*host.root(), selected ? Palette::accent() : Palette::whiteCardBorder());
        ASSERT_FALSE(borders.empty());
        EXPECT_EQ(shapeData(borders.back()).strokeStyle.lineWidth, selected ? 1.5 : 0.5);
        auto shadows = effects<detail::ShadowEffect>(*host.root());
        ASSERT_EQ(shadows.size(), 1u);
        EXPECT_EQ(shadows[0]->color.resolve(Appearance::aqua()).alpha, selected ? 0 : 0.08);
        NodeRef card = host.findLabel("Hand it over: " + detail);
        EXPECT_LE(card.frame().width(), 420);
        EXPECT_EQ(hasTrait(card.traits(), AccessibilityTrait::selected), selected);
        // The detail wraps instead of being cut.
        EXPECT_GT(host.findText(detail).frame().height(), 30);
        card.click();
        EXPECT_EQ(chosen, 1);
    }
}

// The expected 53 is the row's separator inset, 12 + 30 + 11. Checking the title's left edge
// against the same number keeps the constant in step with the actual layout.
TEST(MosaqWelcomeFeatureRow, SeparatorOnlyAfterTheFirstRowStartingWhereTheTextsStart) {
    for (bool first : {true, false}) {
        ViewHost host(MosaqWelcomeFeatureRow{"keyboard", Color::hex(0x12A594), "Shortcuts", "Keys", first},
                      Size{420, 54});
        host.update();
        auto lines = paintedWith(*host.root(), Palette::separator());
        ASSERT_EQ(lines.size(), first ? 0u : 1u);
        EXPECT_EQ(host.rootRef().frame().height(), 54);
        if (!first) {
            EXPECT_EQ(lines[0]->frame.minX(), 53);
            EXPECT_EQ(host.findText("Shortcuts").frame().minX(), 53);
        }
    }
}

// Uses 200 characters in a 300 point host, where a wrapping text would grow past the 30 point
// capsule. The check image must be there when ok is set and absent otherwise.
TEST(MosaqWelcomeStatus, OkShowsTheCheckAndALongTextStaysOnOneLine) {
    for (bool ok : {true, false}) {
        ViewHost host(MosaqWelcomeStatus{std::string(200, 'y'), ok}, Size{300, 60});
        host.update();
        EXPECT_EQ(bool(host.findKind("image")), ok);
        EXPECT_LT(host.findText(std::string(200, 'y')).frame().height(), 30);
        // The neutral capsule is found by the soft fill at 82 %, so the lookup has to apply the
        // same dimming as the component.
        EXPECT_EQ(paintedWith(*host.root(), ok ? Palette::greenWash() : Palette::softFill().opacity(0.82)).size(), 1u);
        auto capsule = paintedWith(*host.root(), ok ? Palette::greenWash() : Palette::softFill().opacity(0.82));
        EXPECT_EQ(capsule[0]->frame.height(), 30);
    }
}

// The title must wrap within the 300 points it is given: taller than 48 points, yet no wider than
// the host.
TEST(MosaqWelcomeTitle, ALongTitleWraps) {
    const std::string title(120, 'W');
    ViewHost host(MosaqWelcomeTitle{title}, Size{300, 400});
    host.update();
    EXPECT_GT(host.findText(title).frame().height(), 2 * 24);
    EXPECT_LE(host.findText(title).frame().width(), 300);
}

}  // namespace
}  // namespace pellucor
