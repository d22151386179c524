/*
 * Builds the glass views in a ViewHost, lays them out with update and reads the resulting element
 * tree back: component types, shapes with their styles, and effects. Colours are mostly compared
 * as tokens, which ties a layer to its House entry in both appearances; the drop shadow is
 * compared as resolved in aqua. Back-to-front order is read from the position among a stack's
 * children. Pointers and references taken from the tree point into the host's elements, so they
 * are used while that host lives and before it is updated again.
 */
#include "kit/ui/house_glass.h"

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "platform/ui/visual_effect.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using Mode = detail::ShapeData::Mode;

// The update comes first because the tree is read straight after it. The search tests an element
// before its children, so a stack nested in a layer cannot be found ahead of the one that holds
// it. Null when there is no stack.
const Element* layersOf(ViewHost& host) {
    host.update();
    return first(*host.root(), [](const Element& e) { return e.kind == detail::NodeKind::zstack; });
}

TEST(HouseGlass, LayersBackToFrontWithAndWithoutTheShadow) {
    for (bool shadow : {false, true}) {
        ViewHost host(View(HouseGlass{RoundedRectangle(20), shadow}).frame(200, 100), Size{200, 100});
        const Element* stack = layersOf(host);
        ASSERT_TRUE(stack);
        // Fatal on a mismatch, because the code below indexes up to i + 5: child 5 without the
        // shadow, child 6 with it.
        ASSERT_EQ(stack->children.size(), shadow ? 7u : 6u);
        std::size_t i = 0;
        if (shadow) {
            const Element& layer = *stack->children[0];
            auto blur = effects<detail::BlurEffect>(layer);
            ASSERT_EQ(blur.size(), 1u);
            EXPECT_EQ(blur[0]->radius, 35);
            // The blur works on a layer with transparent parts, so its edge may fade out beyond
            // the shape.
            EXPECT_FALSE(blur[0]->opaque);
            auto shape = shapes(layer).at(0);
            EXPECT_EQ(shape->frame.width(), 184);  // 8 points in on each side
            EXPECT_EQ(shape->frame.minY(), 30);    // dropped 30
            EXPECT_EQ(shapeColor(shape), House::glassShadow().resolve(Appearance::aqua()));
            i = 1;
        }
        EXPECT_TRUE(component<HouseFrost>(*stack->children[i]));
        EXPECT_TRUE(component<VisualEffect>(*stack->children[i]));
        EXPECT_TRUE(effects<detail::ClipEffect>(*stack->children[i]).size() == 1);
        EXPECT_EQ(*shapeData(shapes(*stack->children[i + 1])[0]).style->color(), House::glassTint());
        EXPECT_EQ(*shapeData(shapes(*stack->children[i + 2])[0]).style->color(), House::glassFill());
        EXPECT_TRUE(component<TopEdgeHighlight>(*stack->children[i + 3]));
        // The reference stays valid after the temporary vector from shapes is gone, since the data
        // belongs to the element and the vector holds mere pointers.
        const auto& rim = shapeData(shapes(*stack->children[i + 4])[0]);
        EXPECT_EQ(rim.mode, Mode::strokeBorder);
        EXPECT_EQ(rim.strokeStyle.lineWidth, 0.5);
        EXPECT_EQ(*rim.style->color(), House::glassRim());
        const auto& edge = shapeData(shapes(*stack->children[i + 5])[0]);
        EXPECT_EQ(edge.mode, Mode::stroke);
        // A negative inset widens the outline by half a point, so this line runs outside the shape
        // while the rim, a strokeBorder, stays within it.
        EXPECT_EQ(edge.shape.insetAmount(), -0.5);
        // The whole style is compared, so a dash or another cap would fail here as well as a wrong
        // width.
        EXPECT_EQ(edge.strokeStyle, StrokeStyle{.lineWidth = 0.5});
        EXPECT_EQ(*edge.style->color(), House::glassEdge());
    }
}

TEST(HouseGlass, FrostBlursBehindTheWindowWithThePopoverMaterial) {
    ViewHost host(View(HouseFrost{}), Size{10, 10});
    host.update();
    const auto* effect = componentValue<VisualEffect>(*host.root());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->material, VisualEffect::Material::popover);
    EXPECT_EQ(effect->blendingMode, VisualEffect::BlendingMode::behindWindow);
    EXPECT_EQ(effect->state, VisualEffect::State::active);
}

TEST(TopEdgeHighlight, FadesOutOverTheTopFifthAndTakesNoHits) {
    ViewHost host(
        View(ColorView(Color::black()).onTapGesture([] {})).overlay(TopEdgeHighlight{Capsule(), House::highlight()}),
        Size{80, 30});
    host.update();
    // The overlay is drawn after the view it covers, so its stroke is the last shape in drawing
    // order.
    auto stroke = shapes(*host.root()).back();
    const auto& data = shapeData(stroke);
    EXPECT_EQ(data.mode, Mode::strokeBorder);
    EXPECT_EQ(data.strokeStyle.lineWidth, 1);
    const LinearGradient* g = data.style->gradient();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->startPoint, UnitPoint::top());
    // The end point is a fraction of the height: 0.22 of the 30 points here is 6.6 points below
    // the top.
    EXPECT_EQ(g->endPoint, (UnitPoint{0.5, 0.22}));
    // The last stop must be fully transparent, or the line would end in a visible step instead of
    // fading out.
    EXPECT_EQ(g->stops.back().color.resolve(Appearance::aqua()).alpha, 0);
    // A press on the highlight reaches the view below.
    const Element* hit = host.hitTest({40, 1});
    ASSERT_TRUE(hit);
    // The point lies 1 point below the top edge, where the highlight is drawn. Getting the colour
    // node back shows that the stroke let the hit through.
    EXPECT_EQ(hit->kind, detail::NodeKind::color);
}

TEST(HouseModule, FillByStatePressedOverHoverAndTheShadowAlwaysThere) {
    struct Case {
        bool hovering, pressed, lifted;
        const Color& fill;
    };
    // The flags vary independently. Pressed gives the pressed fill with and without hovering, and
    // lifted is set apart from both, so the shadow cannot be derived from the fill state.
    for (const Case& c :
         {Case{false, false, false, House::moduleFill()}, Case{true, false, true, House::moduleHover()},
          Case{true, true, false, House::modulePressed()}, Case{false, true, true, House::modulePressed()}}) {
        ViewHost host(View(HouseModule{Capsule(), c.hovering, c.pressed, c.lifted}), Size{100, 30});
        host.update();
        auto s = shapes(*host.root());
        // Drawing order puts the fill at 0 and the rim at 2; the fatal check guards those indexes.
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(*shapeData(s[0]).style->color(), c.fill);
        auto shadows = effects<detail::ShadowEffect>(*host.root());
        // The effect is there in all four cases. Without lifted its colour turns clear, while
        // radius and offset keep their values.
        ASSERT_EQ(shadows.size(), 1u);
        EXPECT_EQ(shadows[0]->color, c.lifted ? House::moduleShadow() : Color::clear());
        EXPECT_EQ(shadows[0]->radius, 8);
        EXPECT_EQ(shadows[0]->y, 6);
        EXPECT_EQ(*shapeData(s[2]).style->color(), House::moduleRim());
    }
}

TEST(HouseModule, ShortcutNeverShowsThePressedFill) {
    // Both flags are true, so the pressed fill would show if either of them reached the module's
    // pressed field.
    ViewHost host(houseModule(Text("Row").frame(120, 40), 21, true, true), Size{120, 40});
    host.update();
    const auto* module = componentValue<HouseModule>(*host.root());
    ASSERT_TRUE(module);
    EXPECT_FALSE(module->pressed);
    EXPECT_TRUE(module->hovering);
    EXPECT_EQ(module->shape.cornerRadius(), 21);
    EXPECT_EQ(module->shape.cornerStyle(), RoundedCornerStyle::continuous);
    // The module takes the size of the content it is put behind and adds no padding of its own.
    EXPECT_EQ(component<HouseModule>(*host.root())->frame.size, (Size{120, 40}));
}

}  // namespace
}  // namespace pellucor
