/*
 * Checks the numbers behind three settings components by hosting each at a fixed size and
 * examining the resulting element tree. Components and painted shapes are found by type or fill,
 * and their frames are then compared with the expected sums of paddings and sizes. The hosts are
 * updated before the tree is read, because the frames come from that layout. The slider is driven
 * through the binding it hands to the kit, with no pointer events involved.
 */
#include "app/components/setting_module.h"

#include <gtest/gtest.h>

#include "app/components/mosaq_settings_palette.h"
#include "kit/ui/house_glass.h"
#include "kit/ui/house_slider.h"
#include "kit/ui/tests/kit_test_support.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;

// The pair 12.49 and 12.5 sits on both sides of the rounding limit, and -0.5 going to -1 rules out
// rounding halves up, which would give 0.
TEST(PointsSlider, ReportsWholePointsRoundingHalvesAwayFromZero) {
    for (auto [dragged, reported] : {std::pair{12.5, 13.0}, std::pair{12.49, 12.0}, std::pair{12.51, 13.0},
                                     std::pair{-0.5, -1.0}, std::pair{7.0, 7.0}})
        EXPECT_EQ(PointsSlider::wholePoints(dragged), reported) << dragged;

    // Through the kit's slider: the knob shows the value as given, whole or not.
    std::vector<double> reports;
    // The callback only collects values and never feeds them back, so the slider goes on showing
    // 12.3 throughout the test.
    PointsSlider slider{"Gap", 12.3, 0, 40, "minus", "plus", [&](double v) { reports.push_back(v); }};
    ViewHost host(View(slider).frame(300, std::nullopt), Size{300, 30});
    host.update();
    const auto* kit = componentValue<HouseSlider>(*host.root());
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->value.get(), 12.3);
    EXPECT_EQ(kit->knob, 22);
    EXPECT_EQ(kit->upper, 40);
    // Writing to the kit's binding stands for a drag: 12.5 must come out as 13 and 12.49 as 12.
    // The exact list also shows that building and updating the slider reported nothing.
    kit->value.set(12.5);
    kit->value.set(12.49);
    EXPECT_EQ(reports, (std::vector<double>{13, 12}));
    // The end symbols are not read out.
    auto symbols = all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::image; });
    // The count is asserted first because the next line indexes into the list.
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0]->env->font.size, 11);
}

TEST(KeyCaps, CapsScaleWithTheSizeAndReadAsOneLine) {
    // One key appears twice on purpose: equal caps must still give three elements and not be
    // merged.
    ViewHost host(View(KeyCaps{{"⌃", "⌥", "⌃"}, 11}), Size{200, 40});
    host.update();
    auto caps = all(*host.root(), [](const Element& e) { return isComponent<HouseModule>(e); });
    ASSERT_EQ(caps.size(), 3u);
    for (std::size_t i = 0; i < caps.size(); ++i) {
        // The cap's side is 1.9 times the size given, 11 * 1.9 = 20.9, and the corner radius below
        // is half of it, 5.5.
        EXPECT_NEAR(caps[i]->frame.width(), 20.9, 1e-9);
        EXPECT_NEAR(caps[i]->frame.height(), 20.9, 1e-9);
        // The cast is unchecked and relies on the filter above, which lets through HouseModule
        // elements only.
        const auto* module = static_cast<const HouseModule*>(caps[i]->componentValue.get());
        EXPECT_EQ(module->shape.cornerRadius(), 5.5);
        EXPECT_FALSE(module->lifted || module->hovering || module->pressed);
        if (i > 0) {
            EXPECT_NEAR(caps[i]->frame.minX() - caps[i - 1]->frame.maxX(), 3, 1e-9);
        }
    }
    EXPECT_EQ(host.findLabel("⌃ ⌥ ⌃").accessibilityLabel(), "⌃ ⌥ ⌃");
    EXPECT_EQ(host.findText("⌥").font().design, Font::Design::rounded);

    // A long key widens its cap; the height stays.
    ViewHost wide(View(KeyCaps{{"Space"}, 11}), Size{200, 40});
    wide.update();
    const Element* cap = component<HouseModule>(*wide.root());
    EXPECT_GT(cap->frame.width(), 20.9);
    EXPECT_NEAR(cap->frame.height(), 20.9, 1e-9);
}

TEST(SettingModule, TitleLineThenTheControlInsideThePaddings) {
    // Runs once without and once with the two optional texts. Leaving them out must leave no empty
    // text element behind, so the count is 1 or 3; the control is a plain colour and adds none.
    for (bool full : {false, true}) {
        SettingModule module{"ruler", "Gap between windows",
                             full ? std::optional<std::string>("Around and between") : std::nullopt,
                             full ? std::optional<std::string>("12 pt") : std::nullopt,
                             ColorView(Color::clear()).frame(std::nullopt, 20)};
        ViewHost host(View(module).frame(360, std::nullopt), Size{360, 200});
        host.update();
        NodeRef title = host.findText("Gap between windows");
        // 12 of padding, the 34-point tile and 12 of spacing.
        EXPECT_EQ(title.frame().minX(), 58);
        EXPECT_EQ(title.font().weight, Font::Weight::semibold);
        auto texts = all(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::text; });
        EXPECT_EQ(texts.size(), full ? 3u : 1u);
        // The tile is recognised by its circle shape, the card below by its fill colour.
        const Element* tile = first(*host.root(), [](const Element& e) {
            auto s = e.data<detail::ShapeData>();
            return s && s->shape.kind() == Shape::Kind::circle;
        });
        ASSERT_TRUE(tile);
        const Element* card = paintedWith(*host.root(), MosaqSettingsPalette::cardFill()).front();
        // The tile's top is measured from the card and not from the host, so the check holds
        // wherever the card is placed vertically.
        EXPECT_EQ(tile->frame, (Rect{12, card->frame.minY() + 13, 34, 34}));
        if (full) {
            NodeRef value = host.findText("12 pt");
            // The value ends at x = 346: the right side keeps 14 points, while the left side keeps
            // 12.
            EXPECT_EQ(value.frame().maxX(), 360 - 14);
        }
    }
}

}  // namespace
}  // namespace pellucor
