/*
 * Checks the glass behind panels and cards on both sides of system version 26: a material with a
 * drawn border before it, the platform's glass effect from it on. Part of the tests evaluate whole
 * views in a `ViewHost` and read the components and the border from the tree. The others call
 * `SystemGlass::makeView` and `updateView` directly and count setter calls on the platform view.
 * The version is state shared by the whole process, so a test sets it before it builds a view and
 * the fixture puts it back afterwards.
 */
#include "kit/ui/system_glass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit_test_support.h"
#include "platform/desktop/operating_system.h"
#include "platform/ui/material.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::OperatingSystem;

// Tests that pretend to run on a certain system derive from this. Google Test runs `TearDown` even
// when an assertion has ended the test early, so a pretended version does not leak into the next
// test.
class SystemGlassTest : public ::testing::Test {
  protected:
    void TearDown() override { OperatingSystem::setVersion({}); }
    void onSystem(int major) { OperatingSystem::setVersion({major, 0, 0}); }
};

// Picks the first shape drawn as a stroked border, or null when the tree has none, which is how a
// test proves that the platform's glass gets no border of its own. The pointer leads into the tree
// of `root` and must not outlive it.
const detail::ShapeData* borderOf(const Element& root) {
    for (const Element* s : shapes(root))
        if (shapeData(s).mode == detail::ShapeData::Mode::strokeBorder) return &shapeData(s);
    return nullptr;
}

TEST_F(SystemGlassTest, ClicksReachTheContentThroughTheBorder) {
    // 25 is the last major version with the material and 26 the first with the glass effect, so
    // both ways of building the view have to let the click through.
    for (int major : {25, 26}) {
        onSystem(major);
        int clicks = 0;
        ViewHost host(systemGlass(Button("Open", [&] { ++clicks; }).frame(200, 80), 18), Size{200, 80});
        host.findText("Open").click();
        EXPECT_EQ(clicks, 1) << major;
    }
}

TEST_F(SystemGlassTest, EarlierSystemsStandOnAMaterialWithALightBorder) {
    onSystem(25);
    // Clearer glass maps to the thinner material. The border below is the same for both clarities:
    // one point of white at 0.18 opacity, following the corner radius of 18.
    for (auto [clarity, thickness] : {std::pair{GlassClarity::clear, Material::Thickness::ultraThin},
                                      std::pair{GlassClarity::regular, Material::Thickness::thin}}) {
        ViewHost host(systemGlass(Text("Panel").frame(200, 80), 18, clarity), Size{200, 80});
        host.update();
        const auto* material = componentValue<Material>(*host.root());
        ASSERT_TRUE(material);
        EXPECT_EQ(material->thickness, thickness);
        EXPECT_FALSE(componentValue<GlassEffect>(*host.root()));
        const auto* border = borderOf(*host.root());
        ASSERT_TRUE(border);
        EXPECT_EQ(border->strokeStyle.lineWidth, 1);
        EXPECT_EQ(*border->style->color(), Color::white().opacity(0.18));
        EXPECT_EQ(border->shape.cornerRadius(), 18);
    }
}

TEST_F(SystemGlassTest, NewerSystemsUseThePlatformsGlass) {
    onSystem(26);
    ViewHost host(systemGlass(Text("Panel").frame(200, 80), 26, GlassClarity::clear), Size{200, 80});
    host.update();
    const auto* glass = componentValue<GlassEffect>(*host.root());
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->style, GlassEffect::Style::clear);
    EXPECT_EQ(glass->cornerRadius, 26);
    EXPECT_FALSE(componentValue<Material>(*host.root()));
    EXPECT_FALSE(borderOf(*host.root()));
}

TEST_F(SystemGlassTest, CardGlassFollowsTheColourScheme) {
    struct Case {
        int system;
        ColorScheme scheme;
        Color expected;  // the border before 26, the tint from 26 on
    };
    // The expected colour is held against a different part on each side of 26: the border's stroke
    // on 15, the tint of the glass on 26. In the dark the border is a fainter white, 0.12 against
    // 0.40, whereas the tint changes from white to black.
    for (const Case& c : {Case{15, ColorScheme::light, Color::white().opacity(0.40)},
                          Case{15, ColorScheme::dark, Color::white().opacity(0.12)},
                          Case{26, ColorScheme::light, Color::white().opacity(0.62)},
                          Case{26, ColorScheme::dark, Color::black().opacity(0.32)}}) {
        onSystem(c.system);
        ViewHost host(cardGlass(Text("Card").frame(100, 60), 20).colorScheme(c.scheme), Size{100, 60});
        host.update();
        if (c.system >= 26) {
            const auto* glass = componentValue<GlassEffect>(*host.root());
            // The tint is optional, so it is tested here before the next line dereferences it.
            ASSERT_TRUE(glass && glass->tint);
            EXPECT_EQ(*glass->tint, c.expected);
        } else {
            EXPECT_EQ(componentValue<Material>(*host.root())->thickness, Material::Thickness::regular);
            EXPECT_EQ(*borderOf(*host.root())->style->color(), c.expected);
        }
    }
}

TEST_F(SystemGlassTest, AdaptiveGlassTintsOnlyClearGlassInTheDark) {
    onSystem(26);
    auto view = SystemGlass::makeView();
    auto* glass = dynamic_cast<AdaptiveGlassView*>(view.get());
    ASSERT_TRUE(glass);
    // The style follows the clarity at once, but there is no tint yet: it takes clear glass and a
    // dark appearance together. The steps below change one of the two at a time, dark, light, dark
    // and then regular, to show that losing either one removes the tint.
    SystemGlass::updateView(*view, 20, GlassClarity::clear);
    EXPECT_EQ(glass->style(), GlassEffect::Style::clear);
    EXPECT_FALSE(glass->tintColor());
    glass->setEffectiveAppearance(Appearance::darkAqua());
    EXPECT_EQ(glass->tintColor(), Color::sRGB(0.04, 0.04, 0.04, 0.42));
    glass->setEffectiveAppearance(Appearance::aqua());
    EXPECT_FALSE(glass->tintColor());
    glass->setEffectiveAppearance(Appearance::darkAqua());
    // Turning to regular drops the tint at once.
    SystemGlass::updateView(*view, 20, GlassClarity::regular);
    EXPECT_FALSE(glass->tintColor());
    EXPECT_EQ(glass->style(), GlassEffect::Style::regular);
    // Nothing changed: no setter reaches the view.
    int calls = glass->setterCalls();
    SystemGlass::updateView(*view, 20, GlassClarity::regular);
    EXPECT_EQ(glass->setterCalls(), calls);
    // A NaN equals no number, so it differs from the 20 set before. One more setter call is
    // expected and no second one, since the clarity is the same.
    SystemGlass::updateView(*view, std::nan(""), GlassClarity::regular);
    EXPECT_EQ(glass->setterCalls(), calls + 1);
}

TEST_F(SystemGlassTest, FallbackViewIsRoundedOnItsFirstUpdate) {
    onSystem(15);
    auto view = SystemGlass::makeView();
    auto* effect = dynamic_cast<VisualEffectView*>(view.get());
    ASSERT_TRUE(effect && effect->layer());
    EXPECT_EQ(effect->effect.material, VisualEffect::Material::hudWindow);
    EXPECT_FALSE(effect->layer()->masksToBounds());
    // The radius already matches, but masking is off until the first update.
    SystemGlass::updateView(*view, 0, GlassClarity::clear);
    EXPECT_TRUE(effect->layer()->masksToBounds());
    EXPECT_EQ(effect->layer()->cornerCurve(), Layer::CornerCurve::continuous);
    // Changing just the clarity must not touch the layer, so the count stays where the first
    // update left it.
    int calls = effect->layer()->setterCalls();
    SystemGlass::updateView(*view, 0, GlassClarity::regular);
    EXPECT_EQ(effect->layer()->setterCalls(), calls);
    SystemGlass::updateView(*view, 14, GlassClarity::regular);
    EXPECT_EQ(effect->layer()->cornerRadius(), 14);
}

TEST_F(SystemGlassTest, TheWrapperKeepsItsPlatformViewAcrossEvaluations) {
    onSystem(26);
    // The environment closure reads this flag by reference at evaluation time, so flipping it and
    // invalidating the host is enough to turn the scheme dark.
    bool dark = false;
    ViewHost host(View(SystemGlass{16, GlassClarity::clear}).frame(120, 60), Size{120, 60});
    host.update();
    auto first = componentValue<SystemGlass>(*host.root())->slot.value()->view;
    ASSERT_TRUE(first);
    host.setEnvironment(
        [&](EnvironmentValues& env) { env.setColorScheme(dark ? ColorScheme::dark : ColorScheme::light); });
    dark = true;
    host.invalidate();
    host.update();
    // The same platform view must be in the slot after the second evaluation. The tint below shows
    // that the kept view was still updated: clear glass has one in the dark.
    EXPECT_EQ(componentValue<SystemGlass>(*host.root())->slot.value()->view, first);
    const auto* glass = componentValue<GlassEffect>(*host.root());
    ASSERT_TRUE(glass && glass->tint);
}

}  // namespace
}  // namespace pellucor
