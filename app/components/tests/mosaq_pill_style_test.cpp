/*
 * Checks the pill button style and the divider by hosting them and reading sizes, painted colours,
 * effects and opacity from the element tree. Palette colours serve as search keys: a border or
 * fill counts as present if something is painted with its colour. Expected widths come from the
 * test measurer's fixed width per character, so they do not depend on real fonts. Environment and
 * mouse changes are followed by an update before results are read.
 */
#include "app/components/mosaq_pill_style.h"

#include <gtest/gtest.h>

#include "app/components/mosaq_settings_palette.h"
#include "kit/ui/tests/kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

// The default measurer: 0.5 × the font size per character.
double textWidth(const std::string& text) { return 0.5 * 13 * text.size(); }

// Updates first, because the tree has to be laid out before the button can be found and measured.
const Element* buttonOf(ViewHost& host) {
    host.update();
    return first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::button; });
}

TEST(MosaqPillStyle, AtLeastItsMinimumAndAsWideAsTheWholeTitle) {
    const std::string longTitle = "Open System Settings to allow it";
    // One character measures 6.5 points, and with the 24 added that makes 30.5, so the minimum of
    // 52 applies. The long title has 32 characters: 208 + 24 = 232.
    for (auto [title, width] : {std::pair{std::string("Q"), 52.0}, std::pair{longTitle, textWidth(longTitle) + 24}}) {
        for (bool prominent : {true, false}) {
            // Even in a narrow place the title is not cut.
            ViewHost host(Button(title, [] {}).buttonStyle(mosaqPillStyle(prominent)).frame(40, 40), Size{40, 40});
            const Element* pill = buttonOf(host);
            ASSERT_TRUE(pill);
            EXPECT_NEAR(pill->frame.width(), width, 1e-9) << title;
            EXPECT_EQ(pill->frame.height(), 26);
            // The text itself must get its full width as well, since a wide pill could still hold
            // a shortened title.
            EXPECT_GE(host.findText(title).frame().width(), textWidth(title));
        }
    }
}

TEST(MosaqPillStyle, ProminentHasNoBorderNorShadowPlainHasBoth) {
    // Both appearances are tried because the palette resolves differently in each, and the text
    // colour is compared after resolving for the one in use.
    for (const Appearance& appearance : {Appearance::aqua(), Appearance::darkAqua()}) {
        for (bool prominent : {true, false}) {
            ViewHost host(Button("Quit", [] {}).buttonStyle(mosaqPillStyle(prominent)), Size{80, 40});
            // Set before the first update, so the colours resolve for the intended appearance from
            // the start.
            host.setEnvironment([&](EnvironmentValues& env) { env.appearance = appearance; });
            host.update();
            auto borders = paintedWith(*host.root(), MosaqSettingsPalette::pillStroke());
            auto shadows = effects<detail::ShadowEffect>(*host.root());
            EXPECT_EQ(borders.size(), prominent ? 0u : 1u);
            EXPECT_EQ(shadows.size(), prominent ? 0u : 1u);
            // The details are read only for the plain pill; the prominent one has empty lists with
            // no element to index.
            if (!prominent) {
                EXPECT_EQ(borders[0]->data<detail::ShapeData>()->strokeStyle.lineWidth, 0.5);
                EXPECT_EQ(shadows[0]->radius, 1);
                EXPECT_EQ(shadows[0]->y, 1);
            }
            const Color& text = prominent ? Color::white() : MosaqSettingsPalette::ink();
            EXPECT_EQ(host.findText("Quit").foreground(), text.resolve(appearance));
            EXPECT_EQ(host.findText("Quit").font().weight, prominent ? Font::Weight::medium : Font::Weight::regular);
            auto fills = paintedWith(*host.root(),
                                     prominent ? MosaqSettingsPalette::accent() : MosaqSettingsPalette::pillFill());
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(shapeData(fills[0]).shape.cornerRadius(), 7);
        }
    }
}

// An enabled pill goes from 1 to 0.7 while held and back to 1 on release. A disabled one stays at
// 0.45 throughout and does not run its action.
TEST(MosaqPillStyle, PressDimsAnEnabledPillAndADisabledOneStaysDimAndIdle) {
    VirtualMainLoop loop;
    for (bool enabled : {true, false}) {
        int presses = 0;
        ViewHost host(Button("Quit", [&] { ++presses; }).buttonStyle(mosaqPillStyle(false)).disabled(!enabled),
                      Size{80, 40});
        host.update();
        // The pointer rests on the pill before the press, which shows that hovering alone leaves
        // the opacity unchanged.
        host.mouseMoved({40, 20});
        host.update();
        EXPECT_EQ(host.findText("Quit").opacity(), enabled ? 1 : 0.45);
        host.mouseDown({40, 20});
        host.update();
        EXPECT_EQ(host.findText("Quit").opacity(), enabled ? 0.7 : 0.45);
        host.mouseUp({40, 20});
        host.update();
        EXPECT_EQ(host.findText("Quit").opacity(), enabled ? 1 : 0.45);
        EXPECT_EQ(presses, enabled ? 1 : 0);
    }
}

TEST(MosaqPillStyle, IconLabelsPutTheIconSixPointsBeforeTheTitle) {
    ViewHost host(Button(Label("Open", "arrow.up.forward"), [] {}).buttonStyle(mosaqPillStyle(true)), Size{120, 40});
    host.update();
    const Element* icon = first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
    ASSERT_TRUE(icon);
    // The icon is smaller and heavier than the 13 point title, so the style has to set its font
    // separately.
    EXPECT_EQ(icon->env->font.size, 11);
    EXPECT_EQ(icon->env->font.weight, Font::Weight::semibold);
    NodeRef title = host.findText("Open");
    EXPECT_EQ(title.font().size, 13);
    // Measured from the icon's right edge to the title's left edge, which also proves that the
    // icon comes first.
    EXPECT_NEAR(title.frame().minX() - icon->frame.maxX(), 6, 1e-9);
}

TEST(MosaqDivider, HalfAPointOfTheDividerColourAcrossTheWholeWidth) {
    ViewHost host(View(MosaqDivider{}), Size{200, 10});
    // Dark is chosen because the divider is black in light and white in dark, so the colour check
    // below can tell which value was used.
    host.setEnvironment([](EnvironmentValues& env) { env.appearance = Appearance::darkAqua(); });
    host.update();
    auto line = paintedWith(*host.root(), MosaqSettingsPalette::divider());
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0]->frame.width(), 200);
    EXPECT_EQ(line[0]->frame.height(), 0.5);
    // The expected white is the same in both appearances, so resolving it for the light one still
    // matches a divider drawn in dark.
    EXPECT_EQ(shapeColor(line[0]), Color::white().opacity(0.09).resolve(Appearance::aqua()));
}

}  // namespace
}  // namespace pellucor
