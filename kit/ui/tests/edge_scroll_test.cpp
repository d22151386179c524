/*
 * Checks the blurred and faded edges of scrolling pages from the inside out: first the platform
 * view with its mask, filter and backdrop layer, then whole pages built on `EdgeScroll`. In the
 * pages the measured height of the bar drives the rest, so one number is followed through the top
 * margin, the fade in the mask and the blur's frame. Blur and fade are found in the element tree
 * by component type and node kind, top edge before bottom edge.
 */
#include "kit/ui/edge_scroll.h"

#include <gtest/gtest.h>

#include "kit/ui/column_row.h"
#include "kit/ui/soft_edge_blur.h"
#include "kit_test_support.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/variable_blur.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using namespace testing;
using platform::VirtualMainLoop;

TEST(SoftEdgeBlurView, MaskIsOpaqueAtTheBlurredEdge) {
    auto top = SoftEdgeBlurView::mask(VerticalEdge::top);
    auto bottom = SoftEdgeBlurView::mask(VerticalEdge::bottom);
    ASSERT_EQ(top.size(), 64u);
    // The tolerance leaves room for samples that lie just inside the ends of the ramp.
    EXPECT_NEAR(top.front(), 1, 0.01);
    EXPECT_NEAR(top.back(), 0, 0.01);
    EXPECT_NEAR(bottom.front(), 0, 0.01);
    EXPECT_NEAR(bottom.back(), 1, 0.01);
    // Samples run from the top row down, so the mask for the top edge falls as the index grows.
    EXPECT_GT(top[20], top[40]);
}

TEST(SoftEdgeBlurView, FilterIsRebuiltOnlyWhenEdgeOrRadiusChange) {
    // The backdrop layer exists from the start, but it has no filter until the first `configure`.
    SoftEdgeBlurView view;
    ASSERT_TRUE(view.backdrop());
    EXPECT_TRUE(view.backdrop()->filters.empty());
    // The first update installs the filter even with the starting values.
    view.configure(VerticalEdge::top, 0);
    EXPECT_EQ(view.backdrop()->filterInstalls, 1);
    view.configure(VerticalEdge::top, 10);
    view.configure(VerticalEdge::top, 10);
    // Three calls make two installs: one for the first call, one for the new radius of 10, none
    // for the repeat.
    EXPECT_EQ(view.backdrop()->filterInstalls, 2);
    const auto& filter = view.backdrop()->filters.at(0);
    EXPECT_EQ(filter.inputRadius, 10);
    EXPECT_TRUE(filter.inputNormalizeEdges);
    EXPECT_EQ(filter.inputMaskImage, SoftEdgeBlurView::mask(VerticalEdge::top));
    // Out of a window the scale is 2; joining one takes the window's.
    EXPECT_EQ(view.backdrop()->scale, 2);
    view.backingPropertiesChanged(1);
    EXPECT_EQ(view.backdrop()->scale, 1);
    view.layout({5, 5, 300, 40});
    // The origin 5, 5 is dropped: the backdrop lies in the view's own coordinates and takes only
    // the size.
    EXPECT_EQ(view.backdrop()->frame, (Rect{0, 0, 300, 40}));
}

TEST(SoftEdgeBlurView, MissingFacilitiesLeaveThePageWithoutBlur) {
    // Without the layer there is no backdrop to hold a filter, so `configure` may only store its
    // values.
    SoftEdgeBlurView noLayer({}, BlurFacilities{.backdropLayer = false});
    noLayer.configure(VerticalEdge::bottom, 6);
    EXPECT_FALSE(noLayer.backdrop());
    EXPECT_EQ(noLayer.edge(), VerticalEdge::bottom);  // the values are kept
    SoftEdgeBlurView noFilter({}, BlurFacilities{.variableBlurFilter = false});
    noFilter.configure(VerticalEdge::bottom, 6);
    // Nothing was installed by the first call, so the second one may try again; it must leave the
    // list empty too.
    noFilter.configure(VerticalEdge::bottom, 6);
    EXPECT_TRUE(noFilter.backdrop()->filters.empty());
    EXPECT_EQ(noFilter.radius(), 6);
    ViewHost host(noFilter.content(), Size{10, 10});
    host.update();
    // A backdrop without a filter must not turn into a blur in the drawn tree.
    EXPECT_FALSE(componentValue<VariableBlur>(*host.root()));
}

TEST(InspectorPage, TheMeasuredBarSetsMarginsFadeAndBlur) {
    VirtualMainLoop loop;
    InspectorPage page{"Snapping", "Where windows go",
                       VStack({ModuleLabel{"Areas", std::nullopt, 12}, RowModule{Text("Row").frame(200, 40)}}),
                       EmptyView(), EmptyView()};
    ViewHost host(View(page).frame(320, 400), Size{320, 400});
    host.update();
    // The bar's height is known only after a first layout. The loop and a second update let the
    // measured value reach the margins, the fade and the blur.
    loop.advance(0.01);
    host.update();
    const auto* scroll = componentValue<EdgeScroll>(*host.root());
    ASSERT_TRUE(scroll);
    // Ten points of padding above a header 42 tall.
    EXPECT_EQ(*scroll->barHeight, 52);
    auto blurs = all(*host.root(), [](const Element& e) { return isComponent<SoftEdgeBlur>(e); });
    ASSERT_EQ(blurs.size(), 2u);
    // The top blur is as high as the measured bar. The bottom one has a fixed 16 points: 384 + 16
    // = 400.
    EXPECT_EQ(blurs[0]->frame, (Rect{0, 0, 320, 52}));
    EXPECT_EQ(blurs[1]->frame, (Rect{0, 384, 320, 16}));
    const auto* topBlur = componentValue<VariableBlur>(*blurs[0]);
    ASSERT_TRUE(topBlur);
    EXPECT_EQ(topBlur->radius, 10);
    EXPECT_EQ(componentValue<VariableBlur>(*blurs[1])->radius, 6);
    // The content starts below the header, after its own 8 points.
    EXPECT_NEAR(host.findText("Areas").frame().minY(), 52 + 8 + 12 - 10, 1.0);
    // The bar takes no part in the mask; the fade reaches 24 past the sides.
    auto masked = first(*host.root(), [](const Element& e) { return e.effectAs<detail::MaskEffect>(); });
    ASSERT_TRUE(masked);
    auto gradients =
        all(*masked->children.back(), [](const Element& e) { return e.kind == detail::NodeKind::gradient; });
    ASSERT_EQ(gradients.size(), 2u);
    // 368 is the page's 320 with 24 added on both sides, and the height is that of the bar.
    EXPECT_EQ(gradients[0]->frame, (Rect{-24, 0, 368, 52}));
    EXPECT_EQ(gradients[1]->frame.height(), 16);
}

TEST(EdgeScroll, AnEmptyBarLeavesTheTopUnfadedAndUnblurred) {
    // The empty first member is the bar, so its measured height is 0.
    ViewHost host(View(EdgeScroll{{}, Text("Work"), EmptyView()}).frame(300, 300), Size{300, 300});
    host.update();
    auto masked = first(*host.root(), [](const Element& e) { return e.effectAs<detail::MaskEffect>(); });
    auto gradients =
        all(*masked->children.back(), [](const Element& e) { return e.kind == detail::NodeKind::gradient; });
    // The top gradient and the top blur stay in the tree with no height, so the order of top
    // before bottom holds here as well.
    EXPECT_EQ(gradients.at(0)->frame.height(), 0);
    EXPECT_EQ(host.findText("Work").frame().minY(), 0);
    auto blurs = all(*host.root(), [](const Element& e) { return isComponent<SoftEdgeBlur>(e); });
    EXPECT_EQ(blurs.at(0)->frame.height(), 0);
}

TEST(ColumnPage, TheHeaderRestsOnTheBottomOfItsBand) {
    ViewHost host(View(ColumnPage{"Layouts", "3 saved", Text("Work")}).frame(300, 300), Size{300, 300});
    host.update();
    EXPECT_EQ(*componentValue<EdgeScroll>(*host.root())->barHeight, 62);
    NodeRef subtitle = host.findText("3 saved");
    // The header's text ends 2 points above the band's lower end, at 60, and the content follows
    // at 62 without a further gap.
    EXPECT_NEAR(subtitle.frame().maxY(), 62 - 2, 1e-9);
    EXPECT_EQ(host.findText("Layouts").font(), Font::system(18, Font::Weight::bold));
    EXPECT_NEAR(host.findText("Work").frame().minY(), 62, 1e-9);
}

}  // namespace
}  // namespace pellucor
